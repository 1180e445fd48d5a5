// Pacing by sleeping, ticks and keys at their emulated instants, and the end on request.
#include "host/sdl/paced_host.h"

#include <algorithm>
#include <utility>

#include "services/program_end.h"

namespace host::sdl {

namespace {

// How often, in emulated time, the game thread looks at the clock and the struck keys when it is
// not ahead: often enough to publish each refresh and take a key within a millisecond, rarely
// enough to cost nothing.
constexpr services::EmulatedNs kCheckIntervalNs = services::kNsPerMs;

}  // namespace

PacedHost::PacedHost(FrameMailbox& mailbox, std::function<void()> framePublished,
                     const PaceClock& pace, std::chrono::nanoseconds framePeriod, PacedFeed feed)
    : mailbox_(&mailbox),
      framePublished_(std::move(framePublished)),
      pace_(&pace),
      framePeriodNs_(framePeriod.count()),
      untilNs_(feed.untilNs),
      keepDeliveredKeys_(feed.keepDeliveredKeys),
      timeline_(std::move(feed.scriptedKeys)) {}

void PacedHost::timeAdvanced(services::EmulatedNs nowNs) {
  // The headless host's timeline: the same ticks and scripted keys at the same instants.
  timeline_.runTo(
      std::min(nowNs, untilNs_), [this](std::int64_t tick) { runTick(tick); },
      [this](const headless::ScriptedKeyEvent& event) { deliver(event); });
  if (nowNs < nextCheckNs_) return;  // the common case: one comparison per service call
  check(nowNs);
}

void PacedHost::runTick(std::int64_t tick) {
  if (playback_ == nullptr) return;
  if (const auto segment = playback_->tick()) {
    // A full queue means nothing plays the segments (no audio device): they are not needed.
    segments_->push(sound::TimedSegment{tick, *segment});
  }
}

void PacedHost::deliver(const headless::ScriptedKeyEvent& event) {
  for (std::size_t i = 0; i < event.bytes.size(); ++i) {
    const bool last = i + 1 == event.bytes.size();
    machine_->keyboard.recordScanByte(event.bytes[i], last ? event.character : std::nullopt);
  }
  if (keepDeliveredKeys_) {
    const std::lock_guard lock(deliveredMutex_);
    delivered_.push_back(event);
  }
}

std::vector<headless::ScriptedKeyEvent> PacedHost::deliveredKeysSoFar() const {
  const std::lock_guard lock(deliveredMutex_);
  return delivered_;
}

void PacedHost::check(services::EmulatedNs nowNs) {
  if (nowNs >= untilNs_) endGame(untilNs_);
  takeStruckKeys(nowNs);
  if (quitRequested_.load(std::memory_order_relaxed)) endGame(nowNs);
  services::EmulatedNs paceNs = pace_->nowNs();
  publishIfChanged(paceNs);
  if (nowNs > paceNs + kMaxLeadNs) paceNs = catchUp(nowNs);
  // Until emulated time passes this, it cannot be more than the lead ahead. The next look lies
  // strictly later than this one, so that every key is taken at the first service call to reach
  // its instant, where the headless timeline delivers it in a replay.
  nextCheckNs_ = std::min(
      std::max(std::min(nowNs + kCheckIntervalNs, paceNs + kMaxLeadNs), nowNs + 1), untilNs_);
}

services::EmulatedNs PacedHost::catchUp(services::EmulatedNs nowNs) {
  // The whole lead is slept off in one piece, so that a key wait wakes rarely. A key cuts the
  // sleep short so that its handler runs at once, but only as far as the lead allows: a burst of
  // keys must not carry emulated time away from the wall clock.
  services::EmulatedNs sleepToNs = nowNs;
  services::EmulatedNs paceNs = pace_->nowNs();
  while (paceNs < sleepToNs) {
    // A changed screen waits for no more than its publication is due.
    services::EmulatedNs wakeNs = sleepToNs;
    if (screenChanged()) wakeNs = std::min(wakeNs, lastPublishPaceNs_ + framePeriodNs_);
    if (sleepUntil(wakeNs)) sleepToNs = nowNs - kMaxLeadNs;
    takeStruckKeys(nowNs);
    if (quitRequested_.load(std::memory_order_relaxed)) endGame(nowNs);
    paceNs = pace_->nowNs();
    publishIfChanged(paceNs);
  }
  return paceNs;
}

void PacedHost::takeStruckKeys(services::EmulatedNs nowNs) {
  while (const std::optional<KeyBytes> key = struckKeys_.tryPop()) {
    const auto bytes = key->view();
    deliver(
        headless::ScriptedKeyEvent(nowNs, std::vector(bytes.begin(), bytes.end()), key->character));
  }
}

void PacedHost::endGame(services::EmulatedNs atNs) {
  endedTheGame_ = true;
  endedAtNs_ = atNs;
  throw services::ProgramEnd{0, {}};
}

bool PacedHost::screenChanged() const {
  return machine_ != nullptr &&
         (!publishedOnce_ || machine_->screen.generation() != publishedGeneration_);
}

void PacedHost::publishIfChanged(services::EmulatedNs paceNowNs) {
  if (!screenChanged()) return;
  if (publishedOnce_ && paceNowNs - lastPublishPaceNs_ < framePeriodNs_) return;
  const services::Screen& screen = machine_->screen;
  mailbox_->publish(screen);
  publishedGeneration_ = screen.generation();
  publishedOnce_ = true;
  lastPublishPaceNs_ = paceNowNs;
  if (framePublished_) framePublished_();
}

bool PacedHost::sleepUntil(services::EmulatedNs untilNs) {
  std::unique_lock lock(wakeMutex_);
  // A key struck since the last look has set the flag already: no sleep then, so none is missed.
  wake_.wait_until(lock, pace_->wallTimeOf(untilNs), [this] {
    return keyArrived_ || quitRequested_.load(std::memory_order_relaxed);
  });
  return std::exchange(keyArrived_, false);
}

void PacedHost::requestQuit() {
  {
    const std::lock_guard lock(wakeMutex_);
    quitRequested_.store(true, std::memory_order_relaxed);
  }
  wake_.notify_all();
}

bool PacedHost::keyStruck(const KeyBytes& key) {
  if (!struckKeys_.push(key)) return false;
  {
    const std::lock_guard lock(wakeMutex_);
    keyArrived_ = true;
  }
  wake_.notify_all();
  return true;
}

}  // namespace host::sdl
