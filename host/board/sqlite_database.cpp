// The score store's database in one SQLite file: written ahead (WAL) and synced at each commit,
// so a process killed at any instant leaves every committed entry and no part of another.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "host/board/sql_database.h"

namespace host::board {

namespace {

class SqliteDatabase final : public SqlDatabase {
 public:
  explicit SqliteDatabase(const std::string& path) {
    createPrivately(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // A failed open usually still yields a handle, which owns the message and must be closed:
      // copy the text first.
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open the database " + path + ": " + message);
    }
    // Other servers may write the same file: wait for their commits rather than fail.
    sqlite3_busy_timeout(db_, static_cast<int>(kSqliteBusyTimeout.count()));
    execute("PRAGMA journal_mode=WAL");
    // In WAL mode NORMAL would not sync at each commit, and a power cut could undo the latest
    // ones.
    execute("PRAGMA synchronous=FULL");
  }
  ~SqliteDatabase() override {
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    for (auto& [name, statement] : prepared_)
      sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  SqlDialect dialect() const override { return SqlDialect::sqlite; }

  void execute(const std::string& sql) override {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw StoreError("database: " + text);
    }
  }

  std::vector<SqlRow> run(const SqlStatement& statement,
                          std::span<const SqlValue> parameters) override {
    sqlite3_stmt* prepared = prepare(statement);
    sqlite3_reset(prepared);
    // Reset keeps the old bindings; once cleared, a parameter not passed this time is NULL, not
    // the previous run's value.
    sqlite3_clear_bindings(prepared);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      // SQLite treats $1 as a name and numbers names by first appearance: in "VALUES ($2, $1)" the
      // first parameter, "$1", has index 2.
      const std::string name = "$" + std::to_string(i + 1);
      const int index = sqlite3_bind_parameter_index(prepared, name.c_str());
      if (index == 0)
        throw StoreError(std::string("no parameter ") + name + " in " + statement.name);
      const int result = std::visit(
          [&](const auto& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::int64_t>)
              return sqlite3_bind_int64(prepared, index, value);
            else
              return sqlite3_bind_text(prepared, index, value.data(),
                                       static_cast<int>(value.size()), SQLITE_TRANSIENT);
          },
          parameters[i]);
      if (result != SQLITE_OK) fail(statement.name);
    }
    std::vector<SqlRow> rows;
    for (;;) {
      const int step = sqlite3_step(prepared);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) {
        // The reset leaves the step's error in place for fail() to read, and readies the statement
        // for its next run.
        sqlite3_reset(prepared);
        fail(statement.name);
      }
      SqlRow row;
      for (int column = 0; column < sqlite3_column_count(prepared); ++column) {
        // A NULL column gives a null pointer and zero bytes, hence an empty string. Fetching the
        // text first makes the byte count that of the text form.
        const auto* text = sqlite3_column_text(prepared, column);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                         static_cast<std::size_t>(sqlite3_column_bytes(prepared, column)));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(prepared);
    return rows;
  }

 private:
  sqlite3_stmt* prepare(const SqlStatement& statement) {
    // The name alone is the key, so two statements sharing a name would both run the first one's
    // SQL.
    if (const auto found = prepared_.find(statement.name); found != prepared_.end())
      return found->second;
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(db_, statement.sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) !=
        SQLITE_OK)
      fail(statement.name);
    prepared_.emplace(statement.name, prepared);
    return prepared;
  }

  // The entries' names and addresses are the players': a new file is its owner's alone. SQLite
  // gives the journal's files (-wal, -shm) the mode of the database's.
  static void createPrivately(const std::string& path) {
    if (path.empty() || path == ":memory:") return;
    // O_EXCL leaves an existing file and its mode alone; SQLite accepts the new empty file as an
    // empty database.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
    } else if (errno != EEXIST) {
      throw StoreError("cannot create the database " + path + ": " + std::strerror(errno));
    }
  }

  [[noreturn]] void fail(const char* what) {
    throw StoreError(std::string("database (") + what + "): " + sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> prepared_;
};

}  // namespace

std::unique_ptr<SqlDatabase> openSqlite(const std::string& path) {
  return std::make_unique<SqliteDatabase>(path);
}

}  // namespace host::board
