// A whole number as a user, a file or a path writes it: decimal digits and nothing else.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace host::common {

// `text` read as a whole decimal number of type T: one or more digits 0-9 (leading zeros
// allowed), no sign, no space, nothing after; empty when it is anything else or too large for T.
template <std::integral T>
std::optional<T> parseWholeNumber(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace host::common
