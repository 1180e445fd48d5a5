// Hexadecimal as the files and messages write it: lowercase, a fixed count of digits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host::common {

// The low `digits` hexadecimal digits of `value` (at most 16), lowercase, with leading zeros.
std::string hexDigits(std::uint64_t value, int digits);

// Two lowercase hexadecimal digits for each byte, in order (a digest's fingerprint).
std::string hexBytes(std::span<const unsigned char> bytes);

// Exactly `digits` lowercase hexadecimal digits (at most 16) read as a number; empty for any other
// word (uppercase, a sign, too short or too long).
std::optional<std::uint64_t> parseHexDigits(std::string_view word, std::size_t digits);

}  // namespace host::common
