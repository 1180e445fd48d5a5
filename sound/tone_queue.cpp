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
  if (full()) return false;
  segments_.push_back(segment);
  if (isNote(segment)) ++notesWaiting_;
  return true;
}

std::optional<ToneSegment> ToneQueue::pop() {
  if (segments_.empty()) return std::nullopt;
  const ToneSegment segment = segments_.front();
  segments_.pop_front();
  if (isNote(segment)) --notesWaiting_;
  return segment;
}

void ToneQueue::clear() {
  segments_.clear();
  notesWaiting_ = 0;
}

}  // namespace sound
