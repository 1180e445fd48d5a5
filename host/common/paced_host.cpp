// Pacing by sleeping, ticks and keys at their emulated instants, and the end on request.
#include "host/common/paced_host.h"

#include <algorithm>
#include <utility>

#include "host/common/run_end.h"

namespace host::common {

namespace {

// How often, in emulated time, the game thread looks at the clock and the struck keys when it is
// not ahead: often enough to publish each refresh and take a key within a millisecond, rarely
// enough to cost nothing.
constexpr services::EmulatedNs kCheckIntervalNs = services::kNsPerMs;

}  // namespace

PacedHost::PacedHost(FrameMailbox& mailbox, std::function<void()> framePublished,
                     const PaceClock& pace, PaceWaiter& waiter,
                     std::chrono::nanoseconds framePeriod, PacedFeed feed)
    : mailbox_(&mailbox),
      framePublished_(std::move(framePublished)),
      pace_(&pace),
      waiter_(&waiter),
      framePeriodNs_(framePeriod.count()),
      untilNs_(feed.untilNs),
      timeline_(std::move(feed.scriptedKeys)) {}

void PacedHost::timeAdvanced(services::EmulatedNs nowNs) {
  // The headless host's timeline: the same ticks and fed keys at the same instants.
  runTimelineTo(std::min(nowNs, untilNs_));
  if (nowNs < nextCheckNs_) return;  // the common case: one comparison per service call
  check(nowNs);
}

services::EmulatedNs PacedHost::waitForNextEvent(services::EmulatedNs nowNs) {
  const services::EmulatedNs fedNs = std::min(timeline_.nextKeyNs(), untilNs_);
  services::EmulatedNs paceNs = pace_->nowNs();
  while (!quitRequested() && struckKeys_.front() == nullptr && paceNs < fedNs) {
    publishIfChanged(paceNs);
    services::EmulatedNs wakeNs = fedNs;
    if (screenChanged()) wakeNs = std::min(wakeNs, lastPublishPaceNs_ + framePeriodNs_);
    waiter_->waitUntil(wakeNs);
    paceNs = pace_->nowNs();
  }
  // The keys struck meanwhile are taken at the first look at the clock after the jump.
  return std::clamp(paceNs, nowNs, fedNs);
}

void PacedHost::timeSkipped(services::EmulatedNs nowNs) {
  runTimelineTo(nowNs);
}

void PacedHost::runTimelineTo(services::EmulatedNs horizonNs) {
  timeline_.runTo(
      horizonNs, [this](std::int64_t tick) { runTick(tick); },
      [this](const KeyEvent& event) { deliver(event); });
}

void PacedHost::runTick(std::int64_t tick) {
  if (emulation_ == nullptr) return;
  if (const auto segment = emulation_->playback.tick()) {
    const sound::TimedSegment entry{tick, *segment};
    toneHash_.add(entry);
    // A full queue means nothing plays the segments (no audio output): they are not needed.
    segments_->push(entry);
  }
}

void PacedHost::deliver(const KeyEvent& event) {
  deliverKey(emulation_->machine.keyboard, event);
  const std::lock_guard lock(deliveredMutex_);
  delivered_.push_back(event);
}

std::vector<KeyEvent> PacedHost::deliveredKeysSoFar() const {
  const std::lock_guard lock(deliveredMutex_);
  return delivered_;
}

void PacedHost::check(services::EmulatedNs nowNs) {
  if (nowNs >= untilNs_) endGame(untilNs_);
  takeStruckKeys(nowNs);
  if (quitRequested()) endGame(nowNs);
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
  // The whole lead is slept off in one piece, so that the game wakes rarely. A key cuts the
  // sleep short so that its handler runs at once, but only as far as the lead allows: a burst of
  // keys must not carry emulated time away from the wall clock.
  services::EmulatedNs sleepToNs = nowNs;
  services::EmulatedNs paceNs = pace_->nowNs();
  while (paceNs < sleepToNs) {
    // A changed screen waits for no more than its publication is due.
    services::EmulatedNs wakeNs = sleepToNs;
    if (screenChanged()) wakeNs = std::min(wakeNs, lastPublishPaceNs_ + framePeriodNs_);
    if (waiter_->waitUntil(wakeNs) && struckKeys_.front() != nullptr) {
      sleepToNs = nowNs - kMaxLeadNs;
    }
    takeStruckKeys(nowNs);
    if (quitRequested()) endGame(nowNs);
    paceNs = pace_->nowNs();
    publishIfChanged(paceNs);
  }
  return paceNs;
}

void PacedHost::takeStruckKeys(services::EmulatedNs nowNs) {
  while (const std::optional<KeyBytes> key = struckKeys_.tryPop())
    deliver(keyEventAt(nowNs, *key));
}

void PacedHost::endGame(services::EmulatedNs atNs) {
  throw RunStopped{atNs};
}

bool PacedHost::screenChanged() const {
  return emulation_ != nullptr &&
         (!publishedOnce_ || emulation_->machine.screen.generation() != publishedGeneration_);
}

void PacedHost::publishIfChanged(services::EmulatedNs paceNowNs) {
  if (!screenChanged()) return;
  if (publishedOnce_ && paceNowNs - lastPublishPaceNs_ < framePeriodNs_) return;
  const services::Screen& screen = emulation_->machine.screen;
  mailbox_->publish(screen);
  publishedGeneration_ = screen.generation();
  publishedOnce_ = true;
  lastPublishPaceNs_ = paceNowNs;
  if (framePublished_) framePublished_();
}

void PacedHost::requestQuit() {
  quitRequested_.store(true, std::memory_order_relaxed);
  waiter_->wake();
}

bool PacedHost::keyStruck(const KeyBytes& key) {
  if (!struckKeys_.push(key)) return false;
  waiter_->wake();
  return true;
}

}  // namespace host::common
