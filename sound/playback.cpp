// Playback on ticks: one segment at a time from the tone queue, each for exactly its ticks.
#include "sound/playback.h"

namespace sound {

void Playback::start() {
  startPending_.store(true, std::memory_order_release);
}

void Playback::requestStop() {
  stopPending_.store(true, std::memory_order_release);
}

bool Playback::stopPending() const {
  return stopPending_.load(std::memory_order_acquire);
}

void Playback::switchOff() {
  frequencyHz_.store(0, std::memory_order_relaxed);
  ticksLeft_.store(0, std::memory_order_relaxed);
  playing_.store(false, std::memory_order_release);
}

std::optional<ToneSegment> Playback::tick() {
  if (stopPending_.load(std::memory_order_acquire)) {
    queue_->clear();
    startPending_.store(false, std::memory_order_relaxed);
    switchOff();
    stopPending_.store(false, std::memory_order_release);
    return std::nullopt;
  }
  if (startPending_.exchange(false, std::memory_order_acq_rel)) {
    playing_.store(true, std::memory_order_release);
  }
  if (!playing_.load(std::memory_order_relaxed)) return std::nullopt;

  std::uint16_t ticksLeft = ticksLeft_.load(std::memory_order_relaxed);
  if (ticksLeft > 0) --ticksLeft;
  if (ticksLeft > 0) {
    ticksLeft_.store(ticksLeft, std::memory_order_release);
    return std::nullopt;
  }
  // The segment ran out at this tick: the next one begins in the same tick, without a pause.
  const std::optional<ToneSegment> next = queue_->pop();
  if (!next) {
    switchOff();
    return std::nullopt;
  }
  frequencyHz_.store(next->kind == ToneSegment::Kind::note ? next->frequencyHz : 0,
                     std::memory_order_relaxed);
  ticksLeft_.store(next->ticks, std::memory_order_release);
  return next;
}

bool Playback::playing() const {
  return playing_.load(std::memory_order_acquire);
}

std::uint16_t Playback::frequencyHz() const {
  return frequencyHz_.load(std::memory_order_relaxed);
}

std::uint16_t Playback::ticksLeft() const {
  return ticksLeft_.load(std::memory_order_acquire);
}

}  // namespace sound
