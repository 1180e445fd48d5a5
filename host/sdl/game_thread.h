// The game's own thread: the machine, the music player and the game, from the program's entry to
// terminateProgram. The window thread hands it keys through its host's key queue; the audio
// thread takes the tone segments its playback ticks out; nothing else of it is shared.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "game/game.h"
#include "host/headless/replay_file.h"
#include "host/sdl/frame_mailbox.h"
#include "host/sdl/pace_clock.h"
#include "host/sdl/paced_host.h"
#include "services/machine.h"
#include "services/program_end.h"
#include "sound/music_player.h"
#include "sound/playback.h"
#include "sound/segment_renderer.h"
#include "sound/tone_queue.h"

namespace host::sdl {

class GameThread {
 public:
  struct Events {
    std::function<void()> framePublished;  // on the game thread
    std::function<void()> ended;           // on the game thread, as its last act
  };

  // How the session is fed and kept.
  struct Session {
    std::uint32_t startHundredths = 0;  // time of day at the program's start
    // A recorded session to play again: its keys at their instants, its end. The window's keys
    // for the game are then ignored.
    std::optional<headless::Replay> replay;
    bool record = false;  // keep what a replay of this session needs
  };

  GameThread(FrameMailbox& mailbox, Events events, const PaceClock& pace,
             std::chrono::nanoseconds framePeriod, Session session);
  ~GameThread();  // requests a quit and joins
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  void start();
  // Ends the game at its next look at the clock, and waits for its thread to finish.
  void stop();
  // After the thread has ended: how the program ended (exit code and message).
  const services::ProgramEnd& outcome() const { return outcome_; }
  // After the thread has ended, if the session was recorded and did not end on a run-time
  // error: the replay of it.
  const std::optional<headless::Replay>& recording() const { return recording_; }

  // After the thread has ended: the emulated instant at which the session stopped.
  services::EmulatedNs stoppedAtNs() const;
  // Any thread: the session so far, as a replay that ends at `endNs` (its fingerprints left
  // empty: it is for making a video, not for checking).
  headless::Replay sessionSoFar(services::EmulatedNs endNs) const;

  // Window thread: one key for the game (dropped while a replay plays, or when the queue is full).
  void keyStruck(const KeyBytes& key);
  // Audio thread: the segments that playback took, each with its tick.
  sound::SegmentQueue& segments() { return segments_; }

 private:
  void run();
  void keepRecording();

  Events events_;
  Session session_;
  sound::SegmentQueue segments_;
  PacedHost host_;
  services::Machine machine_;
  sound::ToneQueue queue_;
  sound::Playback playback_{queue_};
  sound::MusicPlayer music_{queue_, playback_, machine_.clock};
  game::Game game_{machine_, music_};
  services::ProgramEnd outcome_;
  std::optional<headless::Replay> recording_;
  std::thread thread_;
};

// Hundredths of a second since local midnight, for the machine's time of day.
std::uint32_t localHundredthsSinceMidnight();

}  // namespace host::sdl
