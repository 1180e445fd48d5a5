// The submissions' limiter on a clock of the test's: the minute's window, the day's cap, IPv6
// counted by network, and a full table that forgets the address used least recently.
#include "host/board/rate_limiter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::board::limitedKey;
using host::board::RateLimiter;
using Verdict = RateLimiter::Verdict;
using std::chrono::seconds;

const RateLimiter::Clock::time_point kStart{};
constexpr long kDay = 20'000;

TEST(RateLimiter, AMinutesWindowThenTheDaysCap) {
  RateLimiter limiter({.perMinute = 2, .perDay = 5, .maxAddresses = 10});
  const auto at = [](int s) { return kStart + seconds(s); };
  const std::pair<int, Verdict> attempts[] = {
      {0, Verdict::allowed},
      {10, Verdict::allowed},
      {59, Verdict::tooManyThisMinute},  // refused attempts do not count
      {60, Verdict::allowed},            // a new minute from here
      {61, Verdict::allowed},
      {62, Verdict::tooManyThisMinute},
      {120, Verdict::allowed},  // the fifth of the day
      {181, Verdict::tooManyToday},
      {3600, Verdict::tooManyToday},
  };
  for (const auto& [second, verdict] : attempts)
    EXPECT_EQ(limiter.check("192.0.2.7", at(second), kDay), verdict) << "at " << second << " s";
  // Another address is counted apart, and the next UTC day starts afresh.
  EXPECT_EQ(limiter.check("192.0.2.8", at(3600), kDay), Verdict::allowed);
  EXPECT_EQ(limiter.check("192.0.2.7", at(3601), kDay + 1), Verdict::allowed);
}

TEST(RateLimiter, AnIPv6AddressCountsByItsSlash64) {
  const std::pair<const char*, const char*> same[] = {
      {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff"},
      {"2001:DB8:1:2::1", "2001:0db8:0001:0002:0:0:0:9"},
      {"::ffff:192.0.2.1", "192.0.2.1"},
  };
  for (const auto& [a, b] : same)
    EXPECT_EQ(limitedKey(a), limitedKey(b)) << a << " and " << b;
  const std::pair<const char*, const char*> apart[] = {
      {"2001:db8:1:2::1", "2001:db8:1:3::1"},
      {"192.0.2.1", "192.0.2.2"},
      {"::ffff:192.0.2.1", "::192.0.2.1"},
      {"not an address", "192.0.2.1"},
  };
  for (const auto& [a, b] : apart)
    EXPECT_NE(limitedKey(a), limitedKey(b)) << a << " and " << b;

  RateLimiter limiter({.perMinute = 1, .perDay = 10, .maxAddresses = 10});
  EXPECT_EQ(limiter.check("2001:db8:1:2::1", kStart, kDay), Verdict::allowed);
  EXPECT_EQ(limiter.check("2001:db8:1:2::2", kStart, kDay), Verdict::tooManyThisMinute);
  EXPECT_EQ(limiter.check("2001:db8:1:3::1", kStart, kDay), Verdict::allowed);
}

TEST(RateLimiter, AFullTableForgetsTheAddressUsedLeastRecentlyAndRefusesNoNewOne) {
  RateLimiter limiter({.perMinute = 1, .perDay = 10, .maxAddresses = 3});
  // A flood of addresses: each new one is let in, and the table stays at its size.
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(limiter.check("10.0.0." + std::to_string(i % 250) + "." + std::to_string(i / 250),
                            kStart, kDay),
              Verdict::allowed)
        << i;
  EXPECT_EQ(limiter.addressesHeld(), 3u);

  RateLimiter table({.perMinute = 1, .perDay = 10, .maxAddresses = 3});
  for (const char* address : {"192.0.2.1", "192.0.2.2", "192.0.2.3"})
    EXPECT_EQ(table.check(address, kStart, kDay), Verdict::allowed);
  // .1 is used again, so .2 is now the least recently used, and the one a fourth forgets.
  EXPECT_EQ(table.check("192.0.2.1", kStart, kDay), Verdict::tooManyThisMinute);
  EXPECT_EQ(table.check("192.0.2.4", kStart, kDay), Verdict::allowed);
  EXPECT_EQ(table.check("192.0.2.1", kStart, kDay), Verdict::tooManyThisMinute);
  EXPECT_EQ(table.check("192.0.2.3", kStart, kDay), Verdict::tooManyThisMinute);
  EXPECT_EQ(table.check("192.0.2.2", kStart, kDay), Verdict::allowed);
  EXPECT_EQ(table.addressesHeld(), 3u);
}

}  // namespace
