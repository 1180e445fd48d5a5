// The tone queue: the segments themselves, and the count of notes among them that the music
// player's wait reads.
#include "sound/tone_queue.h"

namespace sound {
namespace {

bool isNote(const ToneSegment& segment) {
  return segment.kind != ToneSegment::Kind::gap;
}

}  // namespace

bool ToneQueue::push(const ToneSegment& segment) {
  // Counted before it is published, so that the count never runs below what waits.
  if (isNote(segment)) notesWaiting_.fetch_add(1, std::memory_order_relaxed);
  if (segments_.push(segment)) return true;
  if (isNote(segment)) notesWaiting_.fetch_sub(1, std::memory_order_relaxed);
  return false;
}

std::optional<ToneSegment> ToneQueue::pop() {
  std::optional<ToneSegment> segment = segments_.tryPop();
  if (segment && isNote(*segment)) notesWaiting_.fetch_sub(1, std::memory_order_relaxed);
  return segment;
}

void ToneQueue::clear() {
  while (pop()) {
  }
}

std::size_t ToneQueue::notesWaiting() const {
  return notesWaiting_.load(std::memory_order_relaxed);
}

}  // namespace sound
