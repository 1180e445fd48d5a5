/*
 * Turns a number of days into the first day kept whole and has the store prune what lies before
 * it, once at start and then daily on a thread of its own. The mutex guards just the stop flag.
 */
#include "host/board/retention.h"

#include "host/common/challenge.h"

namespace host::board {

std::int64_t applyRetention(ScoreStore& store, WallClock::time_point now, Retention retention) {
  if (retention.days <= 0) return 0;
  // With 30 days, any time on 31 January gives 1 January: that day stays whole, 31 December is
  // pruned.
  const auto firstKept =
      std::chrono::floor<std::chrono::days>(now) - std::chrono::days(retention.days);
  return store.prune(common::challengeDayText(std::chrono::year_month_day(firstKept)),
                     retention.keep);
}

DailyRetention::DailyRetention(ScoreStore& store, Retention retention, Report report)
    : store_(store), retention_(retention), report_(std::move(report)) {
  if (retention_.days > 0) thread_ = std::thread([this] { run(); });
}

DailyRetention::~DailyRetention() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DailyRetention::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Unlocked during the database work, so the destructor can set the flag meanwhile.
    lock.unlock();
    try {
      const std::int64_t removed = applyRetention(store_, WallClock::now(), retention_);
      report_("retention: " + std::to_string(removed) + " entries older than " +
              std::to_string(retention_.days) + " days removed");
    } catch (const StoreError& error) {
      report_(std::string("retention: not applied: ") + error.what());
    }
    lock.lock();
    // Without the added second, a wake exactly at midnight would round to that same midnight and
    // run again at once.
    const auto midnight =
        std::chrono::ceil<std::chrono::days>(WallClock::now() + std::chrono::seconds(1));
    stop_.wait_until(lock, midnight, [this] { return stopping_; });
  }
}

}  // namespace host::board
