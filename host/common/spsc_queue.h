// A bounded, lock-free queue between exactly one producer thread and one consumer thread, for
// where a paced host's threads meet: struck keys from the input thread (the window's events) to
// the game thread, and taken tone segments from the game thread to the audio thread.
//
// The producer owns `tail_`, the consumer owns `head_`; each publishes its index with a release
// store after touching the slot and reads the other's with an acquire load. One slot always stays
// free, so head == tail means empty. Neither side ever blocks or allocates. The two indices lie
// on cache lines of their own: each side's stores then never evict the line the other reads.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace host::common {

// The cache line of x86-64 and of most ARM cores (std::hardware_destructive_interference_size
// would change with the compiler's tuning, and so the layout with it).
inline constexpr std::size_t kCacheLineBytes = 64;

template <typename T, std::size_t Capacity>
class SpscQueue {
 public:
  // Producer: false (and the item is dropped) when the queue is full.
  bool push(const T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t next = (tail + 1) % kSlots;
    if (next == head_.load(std::memory_order_acquire)) return false;
    slots_[tail] = item;
    tail_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer: the oldest item, left in the queue; null when empty. Valid until pop().
  const T* front() const {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[head];
  }

  // Consumer: drops the oldest item; the queue must not be empty.
  void pop() {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    head_.store((head + 1) % kSlots, std::memory_order_release);
  }

  // Consumer: takes the oldest item, if any.
  std::optional<T> tryPop() {
    const T* item = front();
    if (item == nullptr) return std::nullopt;
    std::optional<T> taken(*item);
    pop();
    return taken;
  }

  // Either side: how many items wait (exact on the side that calls it, for its own end).
  std::size_t size() const {
    const std::size_t head = head_.load(std::memory_order_acquire);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    return (tail + kSlots - head) % kSlots;
  }

  static constexpr std::size_t capacity() { return Capacity; }

 private:
  static constexpr std::size_t kSlots = Capacity + 1;
  std::array<T, kSlots> slots_{};
  alignas(kCacheLineBytes) std::atomic<std::size_t> head_{0};
  alignas(kCacheLineBytes) std::atomic<std::size_t> tail_{0};
};

}  // namespace host::common
