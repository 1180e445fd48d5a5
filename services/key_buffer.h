// The machine's keyboard buffer: 15 (scan code, character) entries, filled where keys are struck
// and emptied by the game's key read.
//
// Single producer (key recording), single consumer (readKey), possibly on different threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/spsc_queue.h"

namespace services {

struct KeyBufferEntry {
  std::uint8_t scanCode = 0;
  std::uint8_t character = 0;  // 0 for keys without a character code (function keys, arrows)

  friend bool operator==(const KeyBufferEntry&, const KeyBufferEntry&) = default;
};

// A keyboard buffer of `Capacity` keys; a key that finds it full is dropped.
template <std::size_t Capacity>
using KeyRing = SpscQueue<KeyBufferEntry, Capacity>;

}  // namespace services
