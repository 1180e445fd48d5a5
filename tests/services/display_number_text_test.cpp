// The text printNumber writes for whole, fractional, large and odd singles.
#include <gtest/gtest.h>

#include <limits>

#include "services/number_text.h"

namespace services {
namespace {

struct NumberCase {
  float value;
  const char* text;
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

// A blank takes the minus sign's place for numbers that are not negative, and one blank follows
// the last digit: 40 gives " 40 " and -7 gives "-7 ".
TEST_P(NumberText, IsSignOrBlankThenDigitsThenBlank) {
  EXPECT_EQ(numberText(GetParam().value), GetParam().text) << GetParam().value;
}

// Negative zero loses its sign. 9999999 is the largest whole number that seven digits can hold, so
// it is still written out in full.
INSTANTIATE_TEST_SUITE_P(WholeNumbers, NumberText,
                         ::testing::Values(NumberCase{0, " 0 "}, NumberCase{-0.0F, " 0 "},
                                           NumberCase{40, " 40 "}, NumberCase{-7, "-7 "},
                                           NumberCase{100, " 100 "},
                                           NumberCase{9'999'999, " 9999999 "},
                                           NumberCase{-9'999'999, "-9999999 "}));

// An eighth digit is rounded away, as 1234567.5 becomes 1234568, and 10000000 needs an exponent.
// Fractions have no zero before the point. Small ones stay plain while seven decimals hold them:
// .0001234 fits, but 0.00001234 would need eight and becomes 1.234E-05.
INSTANTIATE_TEST_SUITE_P(
    SevenSignificantDigits, NumberText,
    ::testing::Values(NumberCase{10'000'000, " 1E+07 "}, NumberCase{12'345'678, " 1.234568E+07 "},
                      NumberCase{-16'777'216, "-1.677722E+07 "}, NumberCase{0.5F, " .5 "},
                      NumberCase{-2.25F, "-2.25 "}, NumberCase{1.0F / 3.0F, " .3333333 "},
                      NumberCase{2.0F / 3.0F, " .6666667 "}, NumberCase{123.456F, " 123.456 "},
                      NumberCase{0.001F, " .001 "}, NumberCase{0.0001234F, " .0001234 "},
                      NumberCase{0.00001234F, " 1.234E-05 "}, NumberCase{1e-8F, " 1E-08 "},
                      NumberCase{3e38F, " 3E+38 "}, NumberCase{1234567.5F, " 1234568 "},
                      NumberCase{999999.94F, " 999999.9 "}, NumberCase{1234.5678F, " 1234.568 "}));

// Infinity keeps its sign, and the NaN gets the blank of a number that is not negative.
INSTANTIATE_TEST_SUITE_P(
    NotNumbers, NumberText,
    ::testing::Values(NumberCase{std::numeric_limits<float>::infinity(), " INF "},
                      NumberCase{-std::numeric_limits<float>::infinity(), "-INF "},
                      NumberCase{std::numeric_limits<float>::quiet_NaN(), " NAN "}));

}  // namespace
}  // namespace services
