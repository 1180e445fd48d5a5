// The screen's, the game state's and the tone log's fingerprints, byte by byte in a fixed order.
#include "host/common/fingerprints.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace host::common {

namespace {

// Writes values out as bytes in a fixed order and folds them into FNV-1a, so the results do not
// depend on the machine's own byte order. A hash passed as the second argument of fnv1a64
// continues an earlier one, which is how the screen's parts and successive tone segments chain.
// toneLogHash goes through ToneLogHash::add, so a whole log and one folded in piece by piece
// agree.
template <typename Out>
void appendLittleEndian(Out& out, std::uint64_t value, int bytes = 4) {
  for (int shift = 0; shift < 8 * bytes; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Works on the bit pattern, so 0.0 and -0.0 give different bytes although they compare equal.
void appendFloat(std::vector<std::uint8_t>& out, float value) {
  std::uint32_t bits = 0;  // memcpy: not every standard library has bit_cast
  std::memcpy(&bits, &value, sizeof bits);
  appendLittleEndian(out, bits);
}

}  // namespace

std::uint64_t screenHash(const services::Screen& screen) {
  std::uint64_t hash = fnv1a64(screen.pixels());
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
      // The length goes first, so the string's end cannot be confused with the fields that follow.
      appendLittleEndian(bytes, static_cast<std::uint32_t>(value.size()));
      for (const char c : value)
        bytes.push_back(static_cast<std::uint8_t>(c));
    } else {
      // Any other field type must be a range of floats; a plain integer field would not compile
      // here.
      for (const float element : value)
        appendFloat(bytes, element);
    }
  });
  return fnv1a64(bytes);
}

void ToneLogHash::add(const sound::TimedSegment& entry) {
  const sound::ToneSegment& segment = entry.segment;
  const bool sounds = segment.kind == sound::ToneSegment::Kind::note;
  struct Bytes {
    // Exactly 8 + 1 + 2 + 2 bytes; push_back checks no bounds, so a wider field needs a larger
    // array.
    std::array<std::uint8_t, 13> data{};
    std::size_t size = 0;
    void push_back(std::uint8_t byte) { data[size++] = byte; }
  } bytes;
  appendLittleEndian(bytes, static_cast<std::uint64_t>(entry.startTick), 8);
  bytes.push_back(static_cast<std::uint8_t>(segment.kind));
  appendLittleEndian(bytes, segment.ticks, 2);
  appendLittleEndian(bytes, sounds ? segment.frequencyHz : 0, 2);
  // Starting from the previous hash makes the order of segments count.
  hash_ = fnv1a64(std::span(bytes.data.data(), bytes.size), hash_);
}

std::uint64_t toneLogHash(std::span<const sound::TimedSegment> log) {
  ToneLogHash hash;
  for (const sound::TimedSegment& entry : log)
    hash.add(entry);
  return hash.value();
}

}  // namespace host::common
