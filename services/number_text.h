// The text that printNumber writes for a single: a blank (minus when negative), the digits, a
// blank.
#pragma once

#include <string>

namespace services {

// Whole numbers up to 9 999 999 in size show every digit without leading zeros: 40 gives " 40 ".
// Any other number shows its 7 significant digits, trailing zeros dropped, in plain notation when
// that needs at most 7 digit places (" .5 ", "-2.25 ", " .0001234 ") and else as a mantissa with
// a two-digit exponent (" 1.234568E+07 ", " 1E-08 "). Zero is " 0 " whatever its sign; an infinity
// or NaN shows as " INF ", "-INF " or " NAN ".
std::string numberText(float value);

}  // namespace services
