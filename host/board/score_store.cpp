/*
 * Keeps and ranks the board's entries through an SqlDatabase, turning rows of text into BoardEntry
 * values. The constructor makes sure of the schema, so the later calls can count on the table.
 * Each query method holds the mutex while it uses the database; the mutex is not recursive, so
 * these methods must not call one another. The rank and top statements share one order, higher
 * score first and then lower seq, and must change together or a rank would disagree with the list.
 */
#include "host/board/score_store.h"

#include <openssl/evp.h>

#include <array>
#include <charconv>

namespace host::board {

namespace {

// For an id already stored nothing is inserted and RETURNING gives no row, which is how add()
// tells a duplicate from a new entry.
constexpr SqlStatement kInsert{
    "insert_entry",
    "INSERT INTO board_entries (id, day, board, name, score, submitted_ms, replay)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (id) DO NOTHING RETURNING seq"};
constexpr SqlStatement kFind{
    "find_entry",
    "SELECT seq, id, day, board, name, score, submitted_ms FROM board_entries WHERE id = $1"};
// Counts the entries ahead of the given one. With scores 30 (seq 1), 20 (seq 2) and 20 (seq 5),
// the last has two ahead and ranks third; equal scores do not share a rank.
constexpr SqlStatement kRank{"rank_entry",
                             "SELECT COUNT(*) FROM board_entries WHERE day = $1 AND board = $2"
                             " AND (score > $3 OR (score = $3 AND seq < $4))"};
constexpr SqlStatement kTop{
    "top_entries",
    "SELECT seq, id, day, board, name, score, submitted_ms FROM board_entries"
    " WHERE day = $1 AND board = $2 ORDER BY score DESC, seq LIMIT $3"};
constexpr SqlStatement kReplay{"entry_replay", "SELECT replay FROM board_entries WHERE id = $1"};

// The whole text must be one number that fits 64 bits: an empty text, "12x" or a larger number
// throws.
std::int64_t number(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size())
    throw StoreError("the database holds a number that is none: " + text);
  return value;
}

// The indexes follow the column order of kFind and kTop, so all three change together. Board text
// other than "challenge" reads as open; the table's CHECK admits just the two words.
BoardEntry entryOf(const SqlRow& row) {
  if (row.size() != 7) throw StoreError("the database answered with the wrong columns");
  return BoardEntry{number(row[0]), row[1],
                    row[2],         row[3] == "challenge" ? BoardKind::challenge : BoardKind::open,
                    row[4],         static_cast<int>(number(row[5])),
                    number(row[6])};
}

std::string kindText(BoardKind kind) {
  return std::string(boardKindName(kind));
}

}  // namespace

ScoreStore::ScoreStore(std::unique_ptr<SqlDatabase> database) : database_(std::move(database)) {
  database_->ensureSchema();
}

AddedEntry ScoreStore::add(const NewEntry& entry) {
  const std::lock_guard lock(mutex_);
  const SqlValue parameters[] = {
      entry.id,          entry.day,   kindText(entry.board), entry.name, std::int64_t{entry.score},
      entry.submittedMs, entry.replay};
  const auto inserted = database_->run(kInsert, parameters);
  const SqlValue id[] = {entry.id};
  // Read back in both cases: a new entry has its seq only from the database, and a duplicate must
  // answer with the name and time stored first, not those just sent.
  const auto rows = database_->run(kFind, id);
  if (rows.empty()) throw StoreError("the entry just stored is not there");
  return AddedEntry{entryOf(rows.front()), !inserted.empty()};
}

std::optional<BoardEntry> ScoreStore::find(const std::string& id) {
  const std::lock_guard lock(mutex_);
  const SqlValue parameters[] = {id};
  const auto rows = database_->run(kFind, parameters);
  if (rows.empty()) return std::nullopt;
  return entryOf(rows.front());
}

// The entry must be one read from the store, because its seq settles ties.
int ScoreStore::rank(const BoardEntry& entry) {
  const std::lock_guard lock(mutex_);
  const SqlValue parameters[] = {entry.day, kindText(entry.board), std::int64_t{entry.score},
                                 entry.seq};
  const auto rows = database_->run(kRank, parameters);
  if (rows.size() != 1 || rows.front().size() != 1)
    throw StoreError("the database answered a count with the wrong shape");
  return static_cast<int>(number(rows.front().front())) + 1;
}

std::vector<BoardEntry> ScoreStore::top(const std::string& day, BoardKind board, int limit) {
  const std::lock_guard lock(mutex_);
  const SqlValue parameters[] = {day, kindText(board), std::int64_t{limit}};
  std::vector<BoardEntry> entries;
  for (const SqlRow& row : database_->run(kTop, parameters))
    entries.push_back(entryOf(row));
  return entries;
}

std::optional<std::string> ScoreStore::replay(const std::string& id) {
  const std::lock_guard lock(mutex_);
  const SqlValue parameters[] = {id};
  // Not const, so that the replay's text can be moved out below instead of copied.
  auto rows = database_->run(kReplay, parameters);
  if (rows.empty() || rows.front().empty()) return std::nullopt;
  return std::move(rows.front().front());
}

std::string replayId(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
    throw StoreError("cannot take the replay's fingerprint");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  // Each byte gives two digits, the high half first: 0xa7 becomes "a7", so 16 bytes make the 32
  // digits.
  for (unsigned int i = 0; i < 16 && i < length; ++i) {
    id.push_back(kHex[digest[i] >> 4]);
    id.push_back(kHex[digest[i] & 15]);
  }
  return id;
}

}  // namespace host::board
