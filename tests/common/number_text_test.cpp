// Whole numbers and hexadecimal as the files, paths and command lines write them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "host/common/hex.h"
#include "host/common/whole_number.h"

namespace host::common {
namespace {

// Runs tables of text through the parsers and the hex writer, comparing optionals so that a
// refusal is told apart from a parsed zero. Hex goes both ways: what is written must read back as
// the digits that were kept.
TEST(WholeNumber, TakesDigitsAloneAndRefusesWhatDoesNotFit) {
  const struct {
    std::string_view text;
    std::optional<int> value;
  } table[] = {
      {"0", 0},
      {"7", 7},
      {"007", 7},  // a user's leading zeros are the number's
      {"2147483647", std::numeric_limits<int>::max()},
      {"2147483648", std::nullopt},  // past int: refused, never wrapped
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1x", std::nullopt},
      {"0x10", std::nullopt},
      {"1.0", std::nullopt},
      {"\xd9\xa1", std::nullopt},  // a digit of another script
  };
  for (const auto& row : table) {
    EXPECT_EQ(parseWholeNumber<int>(row.text), row.value) << row.text;
  }
  // The widest type takes its own maximum, and 256 is one past what eight bits hold, so the limit
  // follows the type asked for.
  EXPECT_EQ(parseWholeNumber<std::uint64_t>("18446744073709551615"),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parseWholeNumber<std::uint8_t>("256"), std::nullopt);
}

TEST(Hex, WritesFixedWidthLowercaseAndReadsOnlyThatBack) {
  const struct {
    std::uint64_t value;
    int digits;
    std::string_view text;
  } written[] = {
      {0, 2, "00"},
      {0x0A, 2, "0a"},
      {0xFF, 2, "ff"},
      {0x1FF, 2, "ff"},  // the low digits only
      {0xCBF29CE484222325, 16, "cbf29ce484222325"},
      {0, 16, "0000000000000000"},
      {std::numeric_limits<std::uint64_t>::max(), 16, "ffffffffffffffff"},
  };
  for (const auto& row : written) {
    EXPECT_EQ(hexDigits(row.value, row.digits), row.text) << row.value;
    // What survives the writing: for 0x1FF in 2 digits the mask is (1 << 8) - 1 = 0xFF, leaving
    // 0xFF. Sixteen digits skip the mask, as shifting a 64-bit value by 64 is undefined.
    const std::uint64_t low =
        row.digits == 16 ? row.value : row.value & ((std::uint64_t{1} << (4 * row.digits)) - 1);
    EXPECT_EQ(parseHexDigits(row.text, static_cast<std::size_t>(row.digits)), low) << row.text;
  }
  // The width is exact: one digit or three are refused where two are asked for, and so are
  // capitals, signs and spaces.
  for (const std::string_view refused : {"FF", "f", "fff", "+f", "-1", "g0", " f", ""}) {
    EXPECT_EQ(parseHexDigits(refused, 2), std::nullopt) << refused;
  }
  // The value would be zero; 17 digits are refused for their width, 68 bits.
  EXPECT_EQ(parseHexDigits("00000000000000000", 17), std::nullopt);  // more than 64 bits
}

}  // namespace
}  // namespace host::common
