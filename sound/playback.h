// Playback on ticks: takes segments from the front of the tone queue and holds each for exactly
// its number of ticks. The host runs one tick at each tick boundary that emulated time passes, on
// the game thread, so the music player reads playback's state directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sound/tone_queue.h"

namespace sound {

class Playback {
 public:
  explicit Playback(ToneQueue& queue) : queue_(&queue) {}

  // Switches playback on if it is idle: the first segment begins at the next tick.
  void start() { playing_ = true; }
  // Asks for silence: at its next tick playback empties the queue and becomes idle.
  void requestStop() { stopPending_ = true; }
  bool stopPending() const { return stopPending_; }

  // One tick. Returns the segment taken at this tick, if one was.
  std::optional<ToneSegment> tick();

  bool playing() const { return playing_; }
  // The frequency sounding now, 0 when silent (a rest, a gap, or idle).
  std::uint16_t frequencyHz() const { return frequencyHz_; }
  // Ticks left of the segment now playing, counting this one; 0 when none plays.
  std::uint16_t ticksLeft() const { return ticksLeft_; }
  // Notes and rests queued and not yet begun.
  std::size_t notesNotBegun() const { return queue_->notesWaiting(); }

 private:
  void switchOff();

  ToneQueue* queue_;
  bool playing_ = false;
  bool stopPending_ = false;
  std::uint16_t frequencyHz_ = 0;
  std::uint16_t ticksLeft_ = 0;
};

}  // namespace sound
