// The machine's keyboard buffer: 15 (scan code, character) entries, filled as keys are recorded
// and emptied by the game's key read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace services {

struct KeyBufferEntry {
  std::uint8_t scanCode = 0;
  std::uint8_t character = 0;  // 0 for keys without a character code (function keys, arrows)

  friend bool operator==(const KeyBufferEntry&, const KeyBufferEntry&) = default;
};

// A keyboard buffer of `capacity` keys; a key that finds it full is dropped.
class KeyBuffer {
 public:
  explicit KeyBuffer(std::size_t capacity) : capacity_(capacity) {}

  void push(KeyBufferEntry entry) {
    if (entries_.size() < capacity_) entries_.push_back(entry);
  }
  std::optional<KeyBufferEntry> tryPop() {
    if (entries_.empty()) return std::nullopt;
    const KeyBufferEntry entry = entries_.front();
    entries_.pop_front();
    return entry;
  }
  bool empty() const { return entries_.empty(); }

 private:
  std::size_t capacity_;
  std::deque<KeyBufferEntry> entries_;
};

}  // namespace services
