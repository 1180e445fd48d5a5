// The machine's keyboard buffer: 15 (scan code, character) entries, filled where keys are struck
// and emptied by the game's key read.
//
// Single producer (key recording), single consumer (readKey), possibly on different threads. The
// producer owns `tail_`, the consumer owns `head_`; each publishes its index with a release store
// after touching the slot, and reads the other's with an acquire load. One slot always stays free,
// so head == tail means empty and the ring of 16 holds 15 keys, as the machine's own buffer does.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace services {

struct KeyBufferEntry {
  std::uint8_t scanCode = 0;
  std::uint8_t character = 0;  // 0 for keys without a character code (function keys, arrows)

  friend bool operator==(const KeyBufferEntry&, const KeyBufferEntry&) = default;
};

template <std::size_t Capacity>
class KeyRing {
 public:
  // Producer side. Returns false (and drops the key) when the buffer is full.
  bool push(KeyBufferEntry entry) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t next = (tail + 1) % kSlots;
    if (next == head_.load(std::memory_order_acquire)) return false;
    slots_[tail] = entry;
    tail_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side: the oldest entry, or nothing when the buffer is empty.
  std::optional<KeyBufferEntry> pop() {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    const KeyBufferEntry entry = slots_[head];
    head_.store((head + 1) % kSlots, std::memory_order_release);
    return entry;
  }

 private:
  static constexpr std::size_t kSlots = Capacity + 1;
  std::array<KeyBufferEntry, kSlots> slots_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

}  // namespace services
