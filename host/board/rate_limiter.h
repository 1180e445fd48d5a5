// How many submissions one address may make: a window of a minute that starts with its first, and
// a cap for the UTC day. An IPv6 address counts by its /64 (one subscriber's network), an IPv4
// address by itself. The table of addresses is bounded: when it is full, the address used least
// recently is forgotten, so a flood from many addresses costs bounded memory and never locks a new
// player out.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace host::board {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    int perMinute = 10;
    int perDay = 200;
    std::size_t maxAddresses = 100'000;
  };

  enum class Verdict { allowed, tooManyThisMinute, tooManyToday };

  explicit RateLimiter(Limits limits) : limits_(limits) {}

  // Counts the attempt when it is allowed. `utcDay` is the number of the calendar day (UTC) of
  // the attempt: any number that changes at midnight.
  Verdict check(std::string_view address, Clock::time_point now, long utcDay);

  std::size_t addressesHeld();

 private:
  struct Counts {
    std::string key;
    Clock::time_point minuteStart;
    int inMinute = 0;
    long day = 0;
    int inDay = 0;
  };

  const Limits limits_;
  std::mutex mutex_;
  std::list<Counts> byLastUse_;  // the least recently used first
  std::unordered_map<std::string_view, std::list<Counts>::iterator> byKey_;
};

// What an address is counted by: "v4:" and the address, "v6:" and its first 64 bits in hex (an
// IPv4 address written in IPv6, ::ffff:a.b.c.d, is the IPv4 one); anything else as it is.
std::string limitedKey(std::string_view address);

}  // namespace host::board
