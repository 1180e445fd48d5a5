// The one small interface the score store needs of a database: its schema made sure of, and a
// prepared statement run with its parameters. SQLite and PostgreSQL implement it with the same
// statements; parameters are $1, $2... in both.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace host::board {

// A database that cannot be opened, reached or written: the submission is not stored.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A statement is prepared once per connection, under its name.
struct SqlStatement {
  const char* name;
  const char* sql;
};

using SqlValue = std::variant<std::int64_t, std::string>;
using SqlRow = std::vector<std::string>;  // every column as text

class SqlDatabase {
 public:
  virtual ~SqlDatabase() = default;
  // Creates the table and its index where they are missing; safe to run by several servers
  // at once.
  virtual void ensureSchema() = 0;
  // Runs the statement in a transaction of its own; throws StoreError.
  virtual std::vector<SqlRow> run(const SqlStatement& statement,
                                  std::span<const SqlValue> parameters) = 0;
};

// The file is created where it is missing; its folder must exist.
std::unique_ptr<SqlDatabase> openSqlite(const std::string& path);

// A libpq connection string or URL. One that holds a password is refused: passwords belong in
// the password file (~/.pgpass or PGPASSFILE), which libpq reads.
std::unique_ptr<SqlDatabase> openPostgres(const std::string& connection);

// The table both databases hold, apart from its sequence column's type.
inline constexpr const char* kEntriesTableSql =
    "CREATE TABLE IF NOT EXISTS board_entries ("
    " seq %SEQUENCE%,"
    " id TEXT NOT NULL UNIQUE,"
    " day TEXT NOT NULL,"
    " board TEXT NOT NULL CHECK (board IN ('challenge', 'open')),"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL CHECK (score >= 0),"
    " submitted_ms BIGINT NOT NULL,"
    " replay TEXT NOT NULL)";
inline constexpr const char* kEntriesIndexSql =
    "CREATE INDEX IF NOT EXISTS board_entries_rank ON board_entries (day, board, score DESC, seq)";

// The schema's text with the sequence column's type put in.
std::string entriesTableSql(const std::string& sequenceType);

}  // namespace host::board
