// How long entries are kept: after `days` days only the best `keep` of each board stay, so that
// the database stops growing. Applied when the server starts and after each midnight (UTC).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "host/board/board_day.h"
#include "host/board/score_store.h"

namespace host::board {

struct Retention {
  int days = 0;  // 0: every entry kept
  int keep = 100;
};

// Deletes, on the boards of days older than `retention.days` before `now`'s, the entries below
// the best `retention.keep`; returns how many.
std::int64_t applyRetention(ScoreStore& store, WallClock::time_point now, Retention retention);

// A thread that applies the retention at once and then after each midnight, until destroyed. A
// database out of reach waits for the next midnight; `report` hears of each run.
class DailyRetention {
 public:
  using Report = std::function<void(const std::string& message)>;
  DailyRetention(ScoreStore& store, Retention retention, Report report);
  ~DailyRetention();
  DailyRetention(const DailyRetention&) = delete;
  DailyRetention& operator=(const DailyRetention&) = delete;

 private:
  void run();

  ScoreStore& store_;
  const Retention retention_;
  const Report report_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace host::board
