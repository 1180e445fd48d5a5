// STUB
#include "sound/tone_queue.h"

namespace sound {
bool ToneQueue::push(const ToneSegment&) { return true; }
std::optional<ToneSegment> ToneQueue::pop() { return std::nullopt; }
void ToneQueue::clear() {}
std::size_t ToneQueue::size() const { return 0; }
std::size_t ToneQueue::notesWaiting() const { return 0; }
}  // namespace sound
