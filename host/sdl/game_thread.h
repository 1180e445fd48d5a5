// The game's own thread: the machine, the music player and the game, from the program's entry to
// terminateProgram. The window thread records keys into its keyboard; the audio thread ticks its
// playback; nothing else of it is shared.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "game/game.h"
#include "host/sdl/frame_mailbox.h"
#include "host/sdl/paced_host.h"
#include "services/machine.h"
#include "services/program_end.h"
#include "sound/music_player.h"
#include "sound/playback.h"
#include "sound/tone_queue.h"

namespace host::sdl {

class GameThread {
 public:
  struct Events {
    std::function<void()> framePublished;  // on the game thread
    std::function<void()> ended;           // on the game thread, as its last act
  };

  GameThread(FrameMailbox& mailbox, Events events, PacedHost::Clock::time_point start,
             std::chrono::nanoseconds framePeriod, std::uint32_t startHundredths);
  ~GameThread();  // requests a quit and joins
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  void start();
  // Ends the game at its next step of emulated time, and waits for its thread to finish.
  void stop();
  // After the thread has ended: how the program ended (exit code and message).
  const services::ProgramEnd& outcome() const { return outcome_; }

  // Window thread: one byte of the keyboard's stream, and then a wake-up for a sleeping game.
  void recordKey(std::uint8_t byte, std::optional<std::uint8_t> character);
  void keysRecorded() { host_.keyRecorded(); }
  // Audio thread: the playback that its sample clock ticks.
  sound::Playback& playback() { return playback_; }

 private:
  void run();

  Events events_;
  PacedHost host_;
  services::Machine machine_;
  sound::ToneQueue queue_;
  sound::Playback playback_{queue_};
  sound::MusicPlayer music_{queue_, playback_, machine_.clock};
  game::Game game_{machine_, music_};
  services::ProgramEnd outcome_;
  std::thread thread_;
};

// Hundredths of a second since local midnight, for the machine's time of day.
std::uint32_t localHundredthsSinceMidnight();

}  // namespace host::sdl
