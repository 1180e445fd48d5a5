// The boards' entries, whatever database holds them: one row per distinct replay, ranked by
// missiles destroyed and then by who was first. Safe to use from several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/board/replay_verifier.h"
#include "host/board/sql_database.h"

namespace host::board {

struct NewEntry {
  std::string id;  // the replay's fingerprint: one entry per replay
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
  bool isNew = false;  // false: the same replay was there already, and `entry` is that one
};

class ScoreStore {
 public:
  explicit ScoreStore(std::unique_ptr<SqlDatabase> database);

  // One statement: the entry is stored whole or not at all. Throws StoreError.
  AddedEntry add(const NewEntry& entry);
  std::optional<BoardEntry> find(const std::string& id);
  // 1 for the best on its day's board.
  int rank(const BoardEntry& entry);
  // The best first, at most `limit`.
  std::vector<BoardEntry> top(const std::string& day, BoardKind board, int limit);
  std::optional<std::string> replay(const std::string& id);

 private:
  std::mutex mutex_;  // one connection, one statement at a time
  std::unique_ptr<SqlDatabase> database_;
};

// The id of a replay: its text's SHA-256, as 32 hex digits (the first 128 bits).
std::string replayId(std::string_view text);

}  // namespace host::board
