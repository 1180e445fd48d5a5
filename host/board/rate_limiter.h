// Submissions a client address may make in a minute. Counted in this process's memory: each of
// several servers behind one database counts on its own, so an address reaches each of them up
// to the limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace host::board {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // At most `perMinute` from one address in any minute that starts with its first; at most
  // `maxAddresses` addresses tracked at once, beyond which a new address is refused until some
  // minute runs out (so a flood from many addresses costs bounded memory).
  RateLimiter(int perMinute, std::size_t maxAddresses = 100'000)
      : perMinute_(perMinute), maxAddresses_(maxAddresses) {}

  // Counts the attempt when it is allowed.
  bool allow(const std::string& address, Clock::time_point now);

 private:
  struct Window {
    Clock::time_point start;
    int count = 0;
  };
  void forgetEnded(Clock::time_point now);

  const int perMinute_;
  const std::size_t maxAddresses_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace host::board
