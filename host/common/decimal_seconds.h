// Decimal seconds as the runner's user writes them ("1", "1.5", "0.25"), read to the nanosecond.
#pragma once

#include <optional>
#include <string_view>

#include "services/emulated_time.h"

namespace host::common {

// Digits, optionally a point and up to nine more digits (further digits only if zeros); nothing
// else, no sign. Read digit by digit, so "0.1" is exactly 100 000 000 ns. Empty when malformed or
// too large for the clock.
std::optional<services::EmulatedNs> parseDecimalSeconds(std::string_view text);

}  // namespace host::common
