// The queue between the music player and playback: first in, first out, at most 38 segments.
// The music player appends and playback's tick takes, both on the game thread.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "sound/tone_segment.h"

namespace sound {

inline constexpr std::size_t kToneQueueCapacity = 38;

class ToneQueue {
 public:
  // Appends at the tail; false (and nothing queued) when the queue is full.
  bool push(const ToneSegment& segment);
  // Takes the segment at the head, if any.
  std::optional<ToneSegment> pop();
  // Drops every segment (the reset at a new game).
  void clear();

  // How many segments wait, and how many of them are notes or rests.
  std::size_t size() const { return segments_.size(); }
  std::size_t notesWaiting() const { return notesWaiting_; }
  bool full() const { return size() >= kToneQueueCapacity; }

 private:
  std::deque<ToneSegment> segments_;
  std::size_t notesWaiting_ = 0;
};

}  // namespace sound
