/*
 * Runs the fixed SQL statements below over a bounded pool of connections and turns the text rows
 * they return into entries, replays and challenges. A call takes a Lease, runs its statements
 * through it, and the connection goes back to the pool when the Lease ends. The idle list and the
 * count of opened connections are shared between threads and guarded by one mutex. Both
 * constructors migrate the schema before a lease can be taken, since the statements rely on its
 * columns.
 */
#include "host/board/score_store.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "host/board/schema_migrations.h"
#include "host/common/hex.h"

namespace host::board {

namespace {

// ON CONFLICT without a target: a repeat of the replay's text (id) or of its game (game_key).
constexpr SqlStatement kInsert{
    "insert_entry",
    "INSERT INTO board_entries (id, game_key, day, board, name, score, submitted_ms, replay)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING RETURNING seq"};
constexpr SqlStatement kFind{
    "find_entry",
    "SELECT seq, id, day, board, name, score, submitted_ms FROM board_entries WHERE id = $1"};
constexpr SqlStatement kFindGame{
    "find_game",
    "SELECT seq, id, day, board, name, score, submitted_ms FROM board_entries"
    " WHERE game_key = $1 OR id = $2 ORDER BY seq LIMIT 1"};
// Two counts, each a range of the ranking index (a higher score; the same score, sent earlier):
// only the entries ahead are read, never the day's whole board.
constexpr SqlStatement kRank{
    "rank_entry",
    "SELECT (SELECT COUNT(*) FROM board_entries WHERE day = $1 AND board = $2 AND score > $3)"
    " + (SELECT COUNT(*) FROM board_entries WHERE day = $1 AND board = $2 AND score = $3"
    " AND seq < $4)"};
// This order, score downwards and then seq, is also the one that kRank counts by and kPrune
// numbers by. Change one alone and an entry's rank no longer matches its place in the list, or
// pruning removes entries that the list shows among the best.
constexpr SqlStatement kTop{
    "top_entries",
    "SELECT seq, id, day, board, name, score, submitted_ms FROM board_entries"
    " WHERE day = $1 AND board = $2 ORDER BY score DESC, seq LIMIT $3"};
constexpr SqlStatement kReplay{"entry_replay",
                               "SELECT replay, day, board FROM board_entries WHERE id = $1"};
// RETURNING hands back the deleted row in the same statement, so the caller learns what was
// removed without a separate read that another connection could get ahead of.
constexpr SqlStatement kRemove{"remove_entry",
                               "DELETE FROM board_entries WHERE id = $1"
                               " RETURNING seq, id, day, board, name, score, submitted_ms"};
// Places are numbered afresh for each day and board, so `keep` applies to each board on its own.
// Days are compared as text, which relies on day texts that sort in date order. The returned rows
// serve only to be counted.
constexpr SqlStatement kPrune{
    "prune_entries",
    "DELETE FROM board_entries WHERE seq IN (SELECT seq FROM (SELECT seq, ROW_NUMBER() OVER"
    " (PARTITION BY day, board ORDER BY score DESC, seq) AS place FROM board_entries"
    " WHERE day < $1) AS ranked WHERE place > $2) RETURNING seq"};
constexpr SqlStatement kChallenge{"day_challenge",
                                  "SELECT time_of_day FROM challenges WHERE day = $1"};
// When two servers draw for the same day, the first insert stands and the second changes nothing.
// storeChallenge reads the row back for that reason.
constexpr SqlStatement kStoreChallenge{
    "store_challenge",
    "INSERT INTO challenges (day, time_of_day, drawn_at) VALUES ($1, $2, $3)"
    " ON CONFLICT (day) DO NOTHING"};
constexpr SqlStatement kChallenges{
    "recent_challenges",
    "SELECT day, time_of_day FROM challenges WHERE day >= $1 AND day < $2 ORDER BY day"};
constexpr SqlStatement kPing{"ping", "SELECT 1"};

// The whole text must be one number in range: "12" gives 12, while "12x", an empty text or an
// overflow throws instead of passing on a partial value.
std::int64_t number(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size())
    throw StoreError("the database holds a number that is none: " + text);
  return value;
}

// Any text but "challenge" counts as open; the table's CHECK admits just these two.
BoardKind kindOf(const std::string& text) {
  return text == "challenge" ? BoardKind::challenge : BoardKind::open;
}

// Columns are read by position, so the SELECT and RETURNING lists of kFind, kFindGame, kTop and
// kRemove must keep this order of seven: seq, id, day, board, name, score, submitted_ms.
BoardEntry entryOf(const SqlRow& row) {
  if (row.size() != 7) throw StoreError("the database answered with the wrong columns");
  return BoardEntry{number(row[0]), row[1], row[2],
                    kindOf(row[3]), row[4], static_cast<int>(number(row[5])),
                    number(row[6])};
}

std::string kindText(BoardKind kind) {
  return std::string(boardKindName(kind));
}

}  // namespace

// A connection taken from the pool for one call, given back at its end.
class ScoreStore::Lease {
 public:
  Lease(ScoreStore& store, std::unique_ptr<SqlDatabase> database)
      : store_(&store), database_(std::move(database)) {}
  // Moving leaves the source's pointer null, which the destructor takes as nothing to give back;
  // the connection thus returns to the pool once.
  Lease(Lease&& other) noexcept = default;
  ~Lease() {
    if (!database_) return;
    {
      const std::lock_guard lock(store_->mutex_);
      store_->idle_.push_back(std::move(database_));
    }
    // One connection came back, so waking one waiter is enough. The mutex is already released
    // here, so that waiter need not block on it again.
    store_->returned_.notify_one();
  }
  SqlDatabase* operator->() { return database_.get(); }
  SqlDatabase& operator*() { return *database_; }

 private:
  ScoreStore* store_;
  std::unique_ptr<SqlDatabase> database_;
};

// At least one connection is allowed even when 0 is asked for, or no lease could ever be granted.
// The first one is opened here, so a failure to connect or migrate leaves no store behind. The
// pool is filled without the lock because no other thread can know the store yet.
ScoreStore::ScoreStore(Connect connect, std::size_t connections,
                       std::chrono::milliseconds waitForConnection)
    : connect_(std::move(connect)),
      capacity_(std::max<std::size_t>(connections, 1)),
      waitForConnection_(waitForConnection) {
  auto first = connect_();
  migrateSchema(*first);
  idle_.push_back(std::move(first));
  opened_ = 1;
}

// connect_ stays empty, which tells lease() that no further connection can be opened: calls take
// turns on this one.
ScoreStore::ScoreStore(std::unique_ptr<SqlDatabase> database)
    : capacity_(1), waitForConnection_(kSqliteBusyTimeout) {
  migrateSchema(*database);
  idle_.push_back(std::move(database));
  opened_ = 1;
}

ScoreStore::~ScoreStore() = default;

// Hands out an idle connection if there is one, opens a new one while the capacity allows, and
// otherwise waits for a return until the time limit, then throws. The Lease points back to this
// store, so it must end before the store does.
ScoreStore::Lease ScoreStore::lease() {
  std::unique_lock lock(mutex_);
  const bool available = returned_.wait_for(lock, waitForConnection_, [this] {
    return !idle_.empty() || (connect_ && opened_ < capacity_);
  });
  if (!available) throw StoreError("every connection to the database is busy");
  if (!idle_.empty()) {
    auto database = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(database));
  }
  // The place is counted before the lock is released, so two threads cannot both take the last
  // one. Connecting happens unlocked, because it may be slow and other calls must be able to
  // return their connections meanwhile.
  ++opened_;
  lock.unlock();
  try {
    return Lease(*this, connect_());
  } catch (...) {
    lock.lock();
    // A failed connect frees its place again and wakes a waiter, who may now try to open one;
    // without this each failure would shrink the pool for good.
    --opened_;
    lock.unlock();
    returned_.notify_one();
    throw;
  }
}

AddedEntry ScoreStore::add(const NewEntry& entry) {
  auto database = lease();
  const SqlValue parameters[] = {entry.id,          entry.gameKey,
                                 entry.day,         kindText(entry.board),
                                 entry.name,        std::int64_t{entry.score},
                                 entry.submittedMs, entry.replay};
  // A conflict on id or game_key inserts nothing and so returns no row. An empty result therefore
  // means the game is already there, and the lookup below fetches the entry that holds it.
  const auto inserted = database->run(kInsert, parameters);
  // Stored: the entry is what was sent, numbered by the database.
  if (!inserted.empty() && !inserted.front().empty())
    return AddedEntry{BoardEntry{number(inserted.front().front()), entry.id, entry.day, entry.board,
                                 entry.name, entry.score, entry.submittedMs},
                      true};
  // The two keys may match two different rows; kFindGame then picks the one with the lower seq,
  // the earlier arrival.
  const SqlValue keys[] = {entry.gameKey, entry.id};
  const auto rows = database->run(kFindGame, keys);
  if (rows.empty()) throw StoreError("the entry that holds this game is not there");
  return AddedEntry{entryOf(rows.front()), false};
}

std::optional<BoardEntry> ScoreStore::find(const std::string& id) {
  auto database = lease();
  const SqlValue parameters[] = {id};
  const auto rows = database->run(kFind, parameters);
  if (rows.empty()) return std::nullopt;
  return entryOf(rows.front());
}

int ScoreStore::rank(const BoardEntry& entry) {
  auto database = lease();
  const SqlValue parameters[] = {entry.day, kindText(entry.board), std::int64_t{entry.score},
                                 entry.seq};
  const auto rows = database->run(kRank, parameters);
  if (rows.size() != 1 || rows.front().size() != 1)
    throw StoreError("the database answered a count with the wrong shape");
  // The count is of entries ahead, so the best gets 0 + 1. With scores 50, 40, 40 in order of
  // arrival, the last has one higher and one equal but earlier: rank 3.
  return static_cast<int>(number(rows.front().front())) + 1;
}

std::vector<BoardEntry> ScoreStore::top(const std::string& day, BoardKind board, int limit) {
  auto database = lease();
  const SqlValue parameters[] = {day, kindText(board), std::int64_t{limit}};
  std::vector<BoardEntry> entries;
  for (const SqlRow& row : database->run(kTop, parameters))
    entries.push_back(entryOf(row));
  return entries;
}

std::optional<StoredReplay> ScoreStore::replay(const std::string& id) {
  auto database = lease();
  const SqlValue parameters[] = {id};
  auto rows = database->run(kReplay, parameters);
  if (rows.empty() || rows.front().size() != 3) return std::nullopt;
  SqlRow& row = rows.front();
  return StoredReplay{std::move(row[0]), std::move(row[1]), kindOf(row[2])};
}

std::optional<BoardEntry> ScoreStore::remove(const std::string& id) {
  auto database = lease();
  const SqlValue parameters[] = {id};
  const auto rows = database->run(kRemove, parameters);
  if (rows.empty()) return std::nullopt;
  return entryOf(rows.front());
}

std::int64_t ScoreStore::prune(const std::string& beforeDay, int keep) {
  auto database = lease();
  const SqlValue parameters[] = {beforeDay, std::int64_t{keep}};
  return static_cast<std::int64_t>(database->run(kPrune, parameters).size());
}

std::optional<std::uint32_t> ScoreStore::challenge(const std::string& day) {
  auto database = lease();
  const SqlValue parameters[] = {day};
  const auto rows = database->run(kChallenge, parameters);
  if (rows.empty() || rows.front().empty()) return std::nullopt;
  return static_cast<std::uint32_t>(number(rows.front().front()));
}

std::uint32_t ScoreStore::storeChallenge(const std::string& day, std::uint32_t timeOfDay,
                                         std::int64_t drawnAtMs) {
  {
    // The inner block gives the connection back before challenge() takes its own. Held any longer,
    // a pool of one would wait on itself until the time limit and then throw.
    auto database = lease();
    const SqlValue parameters[] = {day, std::int64_t{timeOfDay}, drawnAtMs};
    database->run(kStoreChallenge, parameters);
  }
  const auto stored = challenge(day);
  if (!stored) throw StoreError("the day's challenge just stored is not there");
  return *stored;
}

std::vector<StoredChallenge> ScoreStore::challenges(const std::string& fromDay,
                                                    const std::string& toDay) {
  auto database = lease();
  const SqlValue parameters[] = {fromDay, toDay};
  std::vector<StoredChallenge> found;
  for (const SqlRow& row : database->run(kChallenges, parameters))
    if (row.size() == 2)
      found.push_back(StoredChallenge{row[0], static_cast<std::uint32_t>(number(row[1]))});
  return found;
}

void ScoreStore::ping() {
  auto database = lease();
  database->run(kPing, {});
}

// Equal texts give equal ids, on which the unique id column relies to catch a replay sent twice.
std::string replayId(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
    throw StoreError("cannot take the replay's fingerprint");
  // The first half of the digest: 128 bits name a replay well enough.
  return common::hexBytes(std::span(digest.data(), std::min<std::size_t>(length, 16)));
}

}  // namespace host::board
