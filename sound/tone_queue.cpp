// The tone queue: a ring of 39 slots, so that 38 segments fit with one slot always free.
#include "sound/tone_queue.h"

namespace sound {
namespace {

constexpr std::size_t kSlotCount = kToneQueueCapacity + 1;

constexpr std::size_t following(std::size_t slot) {
  return (slot + 1) % kSlotCount;
}

}  // namespace

bool ToneQueue::push(const ToneSegment& segment) {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  if (following(tail) == head_.load(std::memory_order_acquire)) return false;
  slots_[tail] = segment;
  // Counted before it is published, so that the count never runs below what waits.
  if (segment.kind != ToneSegment::Kind::gap) notesWaiting_.fetch_add(1, std::memory_order_relaxed);
  tail_.store(following(tail), std::memory_order_release);
  return true;
}

std::optional<ToneSegment> ToneQueue::pop() {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
  const ToneSegment segment = slots_[head];
  head_.store(following(head), std::memory_order_release);
  if (segment.kind != ToneSegment::Kind::gap) notesWaiting_.fetch_sub(1, std::memory_order_relaxed);
  return segment;
}

void ToneQueue::clear() {
  while (pop()) {
  }
}

std::size_t ToneQueue::size() const {
  const std::size_t head = head_.load(std::memory_order_acquire);
  const std::size_t tail = tail_.load(std::memory_order_acquire);
  return (tail + kSlotCount - head) % kSlotCount;
}

std::size_t ToneQueue::notesWaiting() const {
  return notesWaiting_.load(std::memory_order_relaxed);
}

}  // namespace sound
