// Reads decimal seconds into whole nanoseconds without going through floating point.
#include "host/common/decimal_seconds.h"

#include <limits>

namespace host::common {

namespace {

constexpr int kFractionDigitsPerNs = 9;
constexpr services::EmulatedNs kLargestWholeSeconds =
    (std::numeric_limits<services::EmulatedNs>::max() - (services::kNsPerSecond - 1)) /
    services::kNsPerSecond;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<services::EmulatedNs> parseDecimalSeconds(std::string_view text) {
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty()) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;

  services::EmulatedNs seconds = 0;
  for (const char c : whole) {
    if (!isDigit(c)) return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    if (seconds > kLargestWholeSeconds) return std::nullopt;
  }
  services::EmulatedNs fractionNs = 0;
  services::EmulatedNs placeNs = services::kNsPerSecond;
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    const char c = fraction[i];
    if (!isDigit(c)) return std::nullopt;
    if (static_cast<int>(i) >= kFractionDigitsPerNs) {
      if (c != '0') return std::nullopt;  // finer than the clock can tell
      continue;
    }
    placeNs /= 10;
    fractionNs += (c - '0') * placeNs;
  }
  return seconds * services::kNsPerSecond + fractionNs;
}

}  // namespace host::common
