// Hexadecimal as the files and messages write it: lowercase, a fixed count of digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::common {

// The low `digits` hexadecimal digits of `value` (at most 16), lowercase, with leading zeros.
std::string hexDigits(std::uint64_t value, int digits);

// Exactly `digits` lowercase hexadecimal digits (at most 16) read as a number; empty for any other
// word (uppercase, a sign, too short or too long).
std::optional<std::uint64_t> parseHexDigits(std::string_view word, std::size_t digits);

}  // namespace host::common
