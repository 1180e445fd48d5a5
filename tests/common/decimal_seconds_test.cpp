// Decimal seconds as people and programs write them, read to the nearest nanosecond.
#include "host/common/decimal_seconds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace host::common {
namespace {

TEST(DecimalSeconds, ReadsDigitByDigitAndRoundsToTheNearestNanosecondHalvesToEven) {
  const struct {
    std::string_view text;
    std::optional<services::EmulatedNs> ns;
  } table[] = {
      {"0.1", 100'000'000},  // exact, no binary fraction on the way
      {"0.3", 300'000'000},
      {"600", 600'000'000'000},
      {"0.999999999", 999'999'999},
      {"9223372035.999999999", 9'223'372'035'999'999'999},
      // What Python's str(float) and JavaScript print: more digits than the clock tells.
      {"63.44170063033079", 63'441'700'630},
      {"0.1234567894", 123'456'789},
      {"0.1234567896", 123'456'790},
      {"0.12345678950000001", 123'456'790},                  // just above a half
      {"0.1234567885", 123'456'788},                         // a half: to the even neighbour, down
      {"0.1234567895", 123'456'790},                         // a half: to the even neighbour, up
      {"0.99999999950", 1'000'000'000},                      // carries into the seconds
      {"1.00000000000000000", 1'000'000'000},                // 17 zeros
      {"9223372035.9999999995", 9'223'372'036'000'000'000},  // the last whole second's carry
      {"9223372036", std::nullopt},                          // past the clock's whole seconds
      {"9223372037", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      // No decimal at all.
      {"", std::nullopt},
      {".5", std::nullopt},
      {"5.", std::nullopt},
      {"1e3", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0.12345678901x", std::nullopt},
      {"1,5", std::nullopt},
      {" 1", std::nullopt},
      {"inf", std::nullopt},
  };
  for (const auto& [text, ns] : table)
    EXPECT_EQ(parseDecimalSeconds(text), ns) << "'" << text << "'";
}

}  // namespace
}  // namespace host::common
