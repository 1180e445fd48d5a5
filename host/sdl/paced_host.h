// The machine's host on the game thread of the window: keeps the emulated clock in step with the
// wall clock, publishes the screen when it has changed, and ends the game when asked to.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "host/sdl/frame_mailbox.h"
#include "services/machine_host.h"
#include "services/screen.h"
#include "sound/playback.h"

namespace host::sdl {

// How far emulated time may run ahead of the wall clock before the game thread sleeps. While
// the speaker plays, the music's waits must follow the audio device's ticks closely, or the next
// string would come too late to join the last note; in silence a longer lead lets a key wait
// sleep in fewer pieces, which is what keeps its CPU near nothing.
inline constexpr services::EmulatedNs kMaxLeadWhilePlayingNs = 2 * services::kNsPerMs;
inline constexpr services::EmulatedNs kMaxLeadInSilenceNs = 16 * services::kNsPerMs;

class PacedHost final : public services::MachineHost {
 public:
  using Clock = std::chrono::steady_clock;

  // `framePublished` runs on the game thread after each publication (to wake the window).
  PacedHost(FrameMailbox& mailbox, std::function<void()> framePublished, Clock::time_point start,
            std::chrono::nanoseconds framePeriod);

  // The screen to publish and the playback whose state sets the lead; set once, before the game
  // runs.
  void attach(const services::Screen& screen, const sound::Playback& playback) {
    screen_ = &screen;
    playback_ = &playback;
  }

  // Game thread: sleeps while emulated time is ahead of the wall clock; throws
  // services::ProgramEnd{0} once a quit was requested.
  void timeAdvanced(services::EmulatedNs nowNs) override;

  // Any thread: the game thread stops at its next step of emulated time, even from a sleep.
  void requestQuit();
  // Any thread: a key was recorded; a sleeping game thread wakes to see it.
  void keyRecorded();

 private:
  services::EmulatedNs wallNs() const;
  void publishIfChanged(services::EmulatedNs wallNowNs);
  // Sleeps until the wall clock reaches `untilNs`, a key arrives or a quit is requested.
  void sleepUntil(services::EmulatedNs untilNs);

  FrameMailbox* mailbox_;
  std::function<void()> framePublished_;
  const services::Screen* screen_ = nullptr;
  const sound::Playback* playback_ = nullptr;
  Clock::time_point start_;
  services::EmulatedNs framePeriodNs_;

  // Game thread only.
  services::EmulatedNs nextCheckNs_ = 0;  // emulated time of the next look at the wall clock
  services::EmulatedNs lastPublishWallNs_ = 0;
  std::uint64_t publishedGeneration_ = 0;
  bool publishedOnce_ = false;

  std::atomic<bool> quitRequested_{false};
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool keyArrived_ = false;  // guarded by wakeMutex_
};

}  // namespace host::sdl
