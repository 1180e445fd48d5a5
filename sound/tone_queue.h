// The queue between the music player and playback: first in, first out, at most 38 segments.
//
// Single producer, single consumer. The game thread (the music player) pushes at the tail; the
// tick (playback, on the audio thread or the headless host's clock) pops at the head. Each push
// and pop is atomic with respect to the other side; nothing else of the queue is shared.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>

#include "services/spsc_queue.h"
#include "sound/tone_segment.h"

namespace sound {

inline constexpr std::size_t kToneQueueCapacity = 38;

class ToneQueue {
 public:
  // Producer: false when the queue is full.
  bool push(const ToneSegment& segment);
  // Consumer: the segment at the head, if any.
  std::optional<ToneSegment> pop();
  // Consumer: drops every segment (the reset at a new game, done on playback's side).
  void clear();

  // Either side: how many segments wait, and how many of them are notes or rests.
  std::size_t size() const { return segments_.size(); }
  std::size_t notesWaiting() const;
  bool full() const { return size() >= kToneQueueCapacity; }

 private:
  services::SpscQueue<ToneSegment, kToneQueueCapacity> segments_;
  std::atomic<std::size_t> notesWaiting_{0};
};

}  // namespace sound
