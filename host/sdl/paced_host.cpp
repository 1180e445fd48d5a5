// Pacing by sleeping: the game runs at most a few milliseconds ahead of the wall clock.
#include "host/sdl/paced_host.h"

#include <algorithm>

#include "services/program_end.h"

namespace host::sdl {

namespace {

// How often, in emulated time, the game thread looks at the wall clock when it is not ahead:
// often enough to publish each refresh, rarely enough to cost nothing.
constexpr services::EmulatedNs kCheckIntervalNs = services::kNsPerMs;

}  // namespace

PacedHost::PacedHost(FrameMailbox& mailbox, std::function<void()> framePublished,
                     Clock::time_point start, std::chrono::nanoseconds framePeriod)
    : mailbox_(&mailbox),
      framePublished_(std::move(framePublished)),
      start_(start),
      framePeriodNs_(framePeriod.count()) {}

services::EmulatedNs PacedHost::wallNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
}

void PacedHost::timeAdvanced(services::EmulatedNs nowNs) {
  if (quitRequested_.load(std::memory_order_relaxed)) throw services::ProgramEnd{0, {}};
  if (nowNs < nextCheckNs_) return;  // the common case: one comparison per service call
  services::EmulatedNs wall = wallNs();
  publishIfChanged(wall);
  const services::EmulatedNs maxLeadNs =
      playback_ != nullptr && playback_->playing() ? kMaxLeadWhilePlayingNs : kMaxLeadInSilenceNs;
  if (nowNs > wall + maxLeadNs) {
    sleepUntil(nowNs);
    if (quitRequested_.load(std::memory_order_relaxed)) throw services::ProgramEnd{0, {}};
    wall = wallNs();
    publishIfChanged(wall);
  }
  // Until emulated time passes this, it cannot be more than the lead ahead.
  nextCheckNs_ = std::min(nowNs + kCheckIntervalNs, wall + maxLeadNs);
}

void PacedHost::publishIfChanged(services::EmulatedNs wallNowNs) {
  if (screen_ == nullptr) return;
  const std::uint64_t generation = screen_->generation();
  if (publishedOnce_ && generation == publishedGeneration_) return;
  if (publishedOnce_ && wallNowNs - lastPublishWallNs_ < framePeriodNs_) return;
  mailbox_->publish(*screen_);
  publishedGeneration_ = generation;
  publishedOnce_ = true;
  lastPublishWallNs_ = wallNowNs;
  if (framePublished_) framePublished_();
}

void PacedHost::sleepUntil(services::EmulatedNs untilNs) {
  std::unique_lock lock(wakeMutex_);
  keyArrived_ = false;
  wake_.wait_until(lock, start_ + std::chrono::nanoseconds(untilNs), [this] {
    return keyArrived_ || quitRequested_.load(std::memory_order_relaxed);
  });
}

void PacedHost::requestQuit() {
  {
    const std::lock_guard lock(wakeMutex_);
    quitRequested_.store(true, std::memory_order_relaxed);
  }
  wake_.notify_all();
}

void PacedHost::keyRecorded() {
  {
    const std::lock_guard lock(wakeMutex_);
    keyArrived_ = true;
  }
  wake_.notify_all();
}

}  // namespace host::sdl
