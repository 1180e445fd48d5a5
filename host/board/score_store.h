// The boards' entries and the days' challenges, whatever database holds them: one row per game,
// ranked by missiles destroyed and then by who was first. Safe to use from several threads: each
// call takes a connection of a bounded pool (SQLite's one, or a few of PostgreSQL's) for its
// statements.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/board/replay_verifier.h"
#include "host/board/sql_database.h"

namespace host::board {

struct NewEntry {
  std::string id;       // the replay's fingerprint
  std::string gameKey;  // the game it holds: one entry per game
  std::string day;
  BoardKind board = BoardKind::open;
  std::string name;
  int score = 0;
  std::int64_t submittedMs = 0;
  std::string replay;
};

struct BoardEntry {
  std::int64_t seq = 0;  // the database's order of arrival: the earlier of two equal scores
  std::string id;
  std::string day;
  BoardKind board = BoardKind::open;
  std::string name;
  int score = 0;
  std::int64_t submittedMs = 0;
};

struct AddedEntry {
  BoardEntry entry;
  bool isNew = false;  // false: the same game was there already, and `entry` is that one
};

struct StoredReplay {
  std::string text;
  std::string day;
  BoardKind board = BoardKind::open;
};

struct StoredChallenge {
  std::string day;
  std::uint32_t timeOfDay = 0;
};

class ScoreStore {
 public:
  using Connect = std::function<std::unique_ptr<SqlDatabase>()>;

  // Opens one connection at once and brings its schema up to date; the others are opened when
  // requests need them, at most `connections` in all. A call that finds every connection taken
  // waits at most `waitForConnection`, then fails.
  ScoreStore(Connect connect, std::size_t connections,
             std::chrono::milliseconds waitForConnection = std::chrono::seconds(5));
  // One connection that is there already (SQLite's, a test's).
  explicit ScoreStore(std::unique_ptr<SqlDatabase> database);
  ~ScoreStore();

  // One statement: the entry is stored whole or not at all. Throws StoreError.
  AddedEntry add(const NewEntry& entry);
  std::optional<BoardEntry> find(const std::string& id);
  // 1 for the best on its day's board.
  int rank(const BoardEntry& entry);
  // The best first, at most `limit`.
  std::vector<BoardEntry> top(const std::string& day, BoardKind board, int limit);
  std::optional<StoredReplay> replay(const std::string& id);
  // The entry taken off its board; none when there was no such entry.
  std::optional<BoardEntry> remove(const std::string& id);
  // Entries of days before `beforeDay` below the best `keep` of their board are deleted; returns
  // how many.
  std::int64_t prune(const std::string& beforeDay, int keep);

  // The value stored for `day`, if any.
  std::optional<std::uint32_t> challenge(const std::string& day);
  // Stores `timeOfDay` for `day` unless a value is there already; returns the value stored,
  // whichever server stored it.
  std::uint32_t storeChallenge(const std::string& day, std::uint32_t timeOfDay,
                               std::int64_t drawnAtMs);
  // The values stored for the days from `fromDay` to before `toDay`.
  std::vector<StoredChallenge> challenges(const std::string& fromDay, const std::string& toDay);

  // Throws StoreError unless the database answers a statement.
  void ping();

 private:
  class Lease;
  Lease lease();

  const Connect connect_;
  const std::size_t capacity_;
  const std::chrono::milliseconds waitForConnection_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<SqlDatabase>> idle_;
  std::size_t opened_ = 0;
};

// The id of a replay: its text's SHA-256, as 32 hex digits (the first 128 bits).
std::string replayId(std::string_view text);

}  // namespace host::board
