// Playback on ticks: one segment at a time from the tone queue, each for exactly its ticks.
#include "sound/playback.h"

namespace sound {

void Playback::switchOff() {
  playing_ = false;
  frequencyHz_ = 0;
  ticksLeft_ = 0;
}

std::optional<ToneSegment> Playback::tick() {
  if (stopPending_) {
    queue_->clear();
    switchOff();
    stopPending_ = false;
    return std::nullopt;
  }
  if (!playing_) return std::nullopt;

  if (ticksLeft_ > 0) --ticksLeft_;
  if (ticksLeft_ > 0) return std::nullopt;
  // The segment ran out at this tick: the next one begins in the same tick, without a pause.
  const std::optional<ToneSegment> next = queue_->pop();
  if (!next) {
    switchOff();
    return std::nullopt;
  }
  frequencyHz_ = next->kind == ToneSegment::Kind::note ? next->frequencyHz : 0;
  ticksLeft_ = next->ticks;
  return next;
}

}  // namespace sound
