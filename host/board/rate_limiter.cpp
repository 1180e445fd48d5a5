/*
 * Counts submissions per address key under one mutex. A list ordered by last use owns the counts,
 * and a map finds a key's list node, so lookup, reordering and eviction need no search through the
 * list.
 */
#include "host/board/rate_limiter.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>

namespace host::board {

namespace {

constexpr auto kMinute = std::chrono::minutes(1);

}  // namespace

std::string limitedKey(std::string_view address) {
  const std::string text(address);
  std::array<unsigned char, 16> bytes{};
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) return "v4:" + text;
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return "?:" + text;
  static constexpr std::array<unsigned char, 12> kMappedPrefix = {0, 0, 0, 0, 0,    0,
                                                                  0, 0, 0, 0, 0xff, 0xff};
  if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin())) {
    char v4[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, bytes.data() + 12, v4, sizeof v4);
    return std::string("v4:") + v4;
  }
  std::string key = "v6:";
  char hex[3];
  // Eight bytes, 16 hex digits: addresses that differ only in their last 64 bits share a key.
  for (int i = 0; i < 8; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes[static_cast<std::size_t>(i)]);
    key += hex;
  }
  return key;
}

RateLimiter::Verdict RateLimiter::check(std::string_view address, Clock::time_point now,
                                        long utcDay) {
  std::string key = limitedKey(address);
  const std::lock_guard lock(mutex_);
  auto found = byKey_.find(key);
  if (found == byKey_.end()) {
    if (byKey_.size() >= limits_.maxAddresses && !byLastUse_.empty()) {
      // The map's key is a view of the string in the list node, so the map entry must go before
      // the node does.
      byKey_.erase(byLastUse_.front().key);
      byLastUse_.pop_front();
    }
    byLastUse_.push_back(Counts{std::move(key), now, 0, utcDay, 0});
    found = byKey_.emplace(byLastUse_.back().key, std::prev(byLastUse_.end())).first;
  } else {
    // Splicing moves the node without copying it, so the map's iterator and key view stay valid.
    byLastUse_.splice(byLastUse_.end(), byLastUse_, found->second);
  }
  Counts& counts = *found->second;
  if (now - counts.minuteStart >= kMinute) {
    counts.minuteStart = now;
    counts.inMinute = 0;
  }
  if (counts.day != utcDay) {
    counts.day = utcDay;
    counts.inDay = 0;
  }
  // Both caps are tested before either count rises: a refused attempt uses up nothing, though it
  // still renews the address's place in the list.
  if (counts.inMinute >= limits_.perMinute) return Verdict::tooManyThisMinute;
  if (counts.inDay >= limits_.perDay) return Verdict::tooManyToday;
  ++counts.inMinute;
  ++counts.inDay;
  return Verdict::allowed;
}

std::size_t RateLimiter::addressesHeld() {
  const std::lock_guard lock(mutex_);
  return byKey_.size();
}

}  // namespace host::board
