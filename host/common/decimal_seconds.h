// Decimal seconds as a user or another program writes them ("1", "1.5", "63.44170063033079"),
// read to the nanosecond.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/emulated_time.h"

namespace host::common {

// Digits, optionally a point and one or more digits; nothing else, no sign. Read digit by digit,
// so "0.1" is exactly 100 000 000 ns; digits finer than a nanosecond round to the nearest one,
// halves to even. Empty when malformed or too large for the clock.
std::optional<services::EmulatedNs> parseDecimalSeconds(std::string_view text);

// `ns` (not negative) as parseDecimalSeconds reads it back exactly: "12.5", "3", "0.000000001".
std::string decimalSecondsText(services::EmulatedNs ns);

}  // namespace host::common
