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

// Whether the digits beyond the nanosecond carry `truncatedNs` up to the next one: above half,
// or a half exactly when that makes it even.
bool roundsUp(std::string_view beyond, services::EmulatedNs truncatedNs) {
  if (beyond.empty() || beyond.front() < '5') return false;
  if (beyond.front() > '5') return true;
  const bool moreThanHalf = beyond.find_first_not_of('0', 1) != std::string_view::npos;
  return moreThanHalf || truncatedNs % 2 != 0;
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
  if (fraction.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const std::string_view nanoseconds = fraction.substr(0, kFractionDigitsPerNs);
  services::EmulatedNs fractionNs = 0;
  services::EmulatedNs placeNs = services::kNsPerSecond;
  for (const char c : nanoseconds) {
    placeNs /= 10;
    fractionNs += (c - '0') * placeNs;
  }
  const services::EmulatedNs totalNs = seconds * services::kNsPerSecond + fractionNs;
  // Within range: the whole seconds leave room for a carry.
  return roundsUp(fraction.substr(nanoseconds.size()), totalNs) ? totalNs + 1 : totalNs;
}

std::string decimalSecondsText(services::EmulatedNs ns) {
  std::string text = std::to_string(ns / services::kNsPerSecond);
  std::string fraction = std::to_string(ns % services::kNsPerSecond);
  fraction.insert(0, kFractionDigitsPerNs - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace host::common
