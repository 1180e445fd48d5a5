// Lowercase hexadecimal, written and read.
#include "host/common/hex.h"

#include <cassert>

namespace host::common {

namespace {
// Writes and reads hexadecimal through one table in which a digit's position is its value, so
// writing indexes it and reading searches it; uppercase letters are not found and are refused.
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr int kMostDigits = 16;
}  // namespace

std::string hexDigits(std::uint64_t value, int digits) {
  assert(digits >= 0 && digits <= kMostDigits);
  std::string text(static_cast<std::size_t>(digits), '0');
  // Fills from the right and drops what does not fit: 0x1a5 gives "01a5" in four digits, "a5" in
  // two.
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kHexDigits[value & 0xF];
  return text;
}

std::string hexBytes(std::span<const unsigned char> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0xF];
  }
  return text;
}

std::optional<std::uint64_t> parseHexDigits(std::string_view word, std::size_t digits) {
  if (word.size() != digits || digits > kMostDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : word) {
    const auto digit = kHexDigits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    // "1f" goes 1, then 1 * 16 + 15 = 31; at most 16 digits means no bits are lost.
    value = value << 4 | digit;
  }
  return value;
}

}  // namespace host::common
