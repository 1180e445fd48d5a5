// The one small interface the score store needs of a database connection: a statement without
// parameters executed (the schema's, a transaction's), and a prepared statement run with its
// parameters. SQLite and PostgreSQL implement it with the same statements; parameters are $1,
// $2... in both.
#pragma once

#include <chrono>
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

enum class SqlDialect { sqlite, postgres };

class SqlDatabase {
 public:
  virtual ~SqlDatabase() = default;
  virtual SqlDialect dialect() const = 0;
  // A statement of the schema or of a transaction (BEGIN, COMMIT); throws StoreError.
  virtual void execute(const std::string& sql) = 0;
  // Runs the statement (in a transaction of its own unless one is open); throws StoreError.
  virtual std::vector<SqlRow> run(const SqlStatement& statement,
                                  std::span<const SqlValue> parameters) = 0;
};

// Other servers may write the same SQLite file: a statement waits this long for their commits
// before it fails.
inline constexpr std::chrono::milliseconds kSqliteBusyTimeout{10'000};

// The file is created where it is missing, readable and writable by its owner alone (and so are
// its journal's files); its folder must exist.
std::unique_ptr<SqlDatabase> openSqlite(const std::string& path);

struct PostgresTimeouts {
  // A server that does not answer a new connection within this is out of reach.
  int connectSeconds = 3;
  // A statement that runs longer is cancelled by the server.
  int statementMs = 5'000;
};

// A libpq connection string or URL. One that holds a password is refused: passwords belong in
// the password file (~/.pgpass or PGPASSFILE), which libpq reads.
std::unique_ptr<SqlDatabase> openPostgres(const std::string& connection,
                                          PostgresTimeouts timeouts = {});

}  // namespace host::board
