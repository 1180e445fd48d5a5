// The screen's and the game state's fingerprints, byte by byte in a fixed order.
#include "host/common/session_hash.h"

#include <bit>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace host::common {

namespace {

// Lowest byte first whatever the host's own order, so hashes agree between machines: 0x01020304
// appends 04 03 02 01.
void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Goes by bits, not value: 0.0 and -0.0 compare equal yet append different bytes.
void appendFloat(std::vector<std::uint8_t>& out, float value) {
  appendLittleEndian(out, std::bit_cast<std::uint32_t>(value));
}

}  // namespace

std::uint64_t screenHash(const services::Screen& screen) {
  std::uint64_t hash = fnv1a64(screen.pixels());
  // The hash so far seeds the next step, so the order pixels, palette, border is part of the
  // result.
  hash = fnv1a64(screen.palette().colourOf, hash);
  const std::uint8_t border = screen.palette().borderColour;
  return fnv1a64(std::span(&border, 1), hash);
}

std::uint64_t stateHash(const game::GameState& state) {
  std::vector<std::uint8_t> bytes;
  game::visitFields(state, [&bytes](std::string_view, const auto& value) {
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, float>) {
      appendFloat(bytes, value);
    } else if constexpr (std::is_same_v<Value, std::string>) {
      // The length goes first to keep neighbouring strings apart: "ab", "c" and "a", "bc" would
      // otherwise append the same bytes.
      appendLittleEndian(bytes, static_cast<std::uint32_t>(value.size()));
      for (const char c : value)
        bytes.push_back(static_cast<std::uint8_t>(c));
    } else {
      // Any other field must be a range whose elements convert to float; no count is written.
      for (const float element : value)
        appendFloat(bytes, element);
    }
  });
  return fnv1a64(bytes);
}

}  // namespace host::common
