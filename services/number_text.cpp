// Formatting singles the way the display prints them, with at most 7 significant digits.
#include "services/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace services {
namespace {

inline constexpr float kLargestPlainWhole = 9'999'999.0F;
inline constexpr int kSignificantDigits = 7;

// The magnitude's significant digits (trailing zeros dropped) and the power of ten of the first.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal significantDigits(double magnitude) {
  // "d.dddddde+XX": the value correctly rounded to 7 significant digits. printf rather than
  // to_chars, which some standard libraries still lack for floating point.
  char buffer[32];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, magnitude);
  const std::string_view text(buffer, static_cast<std::size_t>(length));
  const std::size_t e = text.find('e');
  Decimal decimal;
  for (char c : text.substr(0, e)) {
    if (c != '.') decimal.digits += c;
  }
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0')
    decimal.digits.pop_back();
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), decimal.exponent);
  return decimal;
}

std::string plainNotation(const Decimal& decimal) {
  const int digitCount = static_cast<int>(decimal.digits.size());
  if (decimal.exponent < 0) {
    // No leading zero before the point: .5, .0001234
    return "." + std::string(static_cast<std::size_t>(-decimal.exponent - 1), '0') + decimal.digits;
  }
  const int wholeDigits = decimal.exponent + 1;
  if (digitCount <= wholeDigits) {
    return decimal.digits + std::string(static_cast<std::size_t>(wholeDigits - digitCount), '0');
  }
  const auto split = static_cast<std::size_t>(wholeDigits);
  return decimal.digits.substr(0, split) + "." + decimal.digits.substr(split);
}

std::string exponentNotation(const Decimal& decimal) {
  std::string text = decimal.digits.substr(0, 1);
  if (decimal.digits.size() > 1) text += "." + decimal.digits.substr(1);
  const int power = std::abs(decimal.exponent);  // a single's lies within 45
  text += decimal.exponent < 0 ? "E-" : "E+";
  text += static_cast<char>('0' + power / 10 % 10);
  text += static_cast<char>('0' + power % 10);
  return text;
}

std::string magnitudeText(float magnitude) {
  if (std::isnan(magnitude)) return "NAN";
  if (std::isinf(magnitude)) return "INF";
  if (magnitude <= kLargestPlainWhole && magnitude == std::floor(magnitude)) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long>(magnitude));
    return std::string(buffer, result.ptr);
  }
  const Decimal decimal = significantDigits(static_cast<double>(magnitude));
  // Digit places the plain notation needs: the whole part, or the zeros after the point.
  const int digitCount = static_cast<int>(decimal.digits.size());
  const int plainPlaces = decimal.exponent >= 0 ? std::max(decimal.exponent + 1, digitCount)
                                                : -decimal.exponent - 1 + digitCount;
  return plainPlaces <= kSignificantDigits ? plainNotation(decimal) : exponentNotation(decimal);
}

}  // namespace

std::string numberText(float value) {
  const bool negative = value < 0;  // false for -0 and NaN
  return (negative ? "-" : " ") + magnitudeText(std::fabs(value)) + " ";
}

}  // namespace services
