// Playback on ticks: takes segments from the front of the tone queue and holds each for exactly
// its number of ticks. Driven by one tick source (the headless clock, or the audio device's sample
// clock); its state is read by the game thread through atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "sound/tone_queue.h"

namespace sound {

class Playback {
 public:
  explicit Playback(ToneQueue& queue) : queue_(&queue) {}

  // --- Game thread. ---
  // Switches the tick source on if playback is idle: the first segment begins at the next tick.
  void start();
  // Asks for silence: at its next tick playback empties the queue and becomes idle.
  void requestStop();
  bool stopPending() const;

  // --- Tick source: one tick. Returns the segment taken at this tick, if one was. ---
  std::optional<ToneSegment> tick();

  // --- Either side. ---
  bool playing() const;
  // The frequency sounding now, 0 when silent (a rest, a gap, or idle).
  std::uint16_t frequencyHz() const;
  // Ticks left of the segment now playing, counting this one; 0 when none plays.
  std::uint16_t ticksLeft() const;
  // Notes and rests queued and not yet begun.
  std::size_t notesNotBegun() const { return queue_->notesWaiting(); }

 private:
  void switchOff();

  ToneQueue* queue_;
  // Set by start() and taken by the next tick, so that a start can never be lost to a tick that
  // is finding the queue empty at the same moment on the other thread.
  std::atomic<bool> startPending_{false};
  std::atomic<bool> playing_{false};
  std::atomic<bool> stopPending_{false};
  std::atomic<std::uint16_t> frequencyHz_{0};
  std::atomic<std::uint16_t> ticksLeft_{0};
};

}  // namespace sound
