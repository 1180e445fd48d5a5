#include "host/board/schema_migrations.h"

#include <charconv>
#include <string>
#include <vector>

namespace host::board {

namespace {

// The statements of one step; %SEQUENCE% is the dialect's auto-numbered key.
using Step = std::vector<const char*>;

const std::vector<Step>& steps() {
  static const std::vector<Step> all = {
      // 1: the entries, ranked by day, board, score and order of arrival.
      {"CREATE TABLE IF NOT EXISTS board_entries ("
       " seq %SEQUENCE%,"
       " id TEXT NOT NULL UNIQUE,"
       " day TEXT NOT NULL,"
       " board TEXT NOT NULL CHECK (board IN ('challenge', 'open')),"
       " name TEXT NOT NULL,"
       " score INTEGER NOT NULL CHECK (score >= 0),"
       " submitted_ms BIGINT NOT NULL,"
       " replay TEXT NOT NULL)",
       "CREATE INDEX IF NOT EXISTS board_entries_rank"
       " ON board_entries (day, board, score DESC, seq)"},
      // 2: one entry per game, whatever else differs in its file (the entries stored before
      // have only their text's fingerprint to go by), and each day's drawn challenge.
      {"ALTER TABLE board_entries ADD COLUMN game_key TEXT",
       "UPDATE board_entries SET game_key = 'replay:' || id",
       "CREATE UNIQUE INDEX board_entries_game ON board_entries (game_key)",
       "CREATE TABLE challenges ("
       " day TEXT PRIMARY KEY,"
       " time_of_day INTEGER NOT NULL CHECK (time_of_day >= 0 AND time_of_day < 8640000),"
       " drawn_at BIGINT NOT NULL)"},
  };
  return all;
}

std::string inDialect(std::string sql, SqlDialect dialect) {
  const std::string mark = "%SEQUENCE%";
  if (const auto at = sql.find(mark); at != std::string::npos)
    sql.replace(at, mark.size(),
                dialect == SqlDialect::sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                              : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
  return sql;
}

constexpr SqlStatement kVersion{"schema_version",
                                "SELECT COALESCE(MAX(version), 0) FROM schema_version"};
constexpr const char* kVersionTableSql =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
// Servers that start together take turns on this lock (PostgreSQL); SQLite's BEGIN IMMEDIATE
// takes the file's write lock at once. The key is the board's own, any fixed number that another
// program on the same database is unlikely to take for a lock of its own.
constexpr const char* kSchemaLockSql = "SELECT pg_advisory_xact_lock(7305561840319125)";

int readVersion(SqlDatabase& database) {
  const auto rows = database.run(kVersion, {});
  int version = 0;
  if (rows.size() != 1 || rows[0].size() != 1) throw StoreError("no schema version");
  const std::string& text = rows[0][0];
  std::from_chars(text.data(), text.data() + text.size(), version);
  return version;
}

void begin(SqlDatabase& database) {
  const bool postgres = database.dialect() == SqlDialect::postgres;
  database.execute(postgres ? "BEGIN" : "BEGIN IMMEDIATE");
  if (postgres) database.execute(kSchemaLockSql);
  database.execute(kVersionTableSql);
}

}  // namespace

int latestSchemaVersion() {
  return static_cast<int>(steps().size());
}

int schemaVersion(SqlDatabase& database) {
  begin(database);
  try {
    const int version = readVersion(database);
    database.execute("COMMIT");
    return version;
  } catch (const StoreError&) {
    try {
      database.execute("ROLLBACK");
    } catch (const StoreError&) {
    }
    throw;
  }
}

void migrateSchema(SqlDatabase& database) {
  for (;;) {
    begin(database);
    try {
      const int version = readVersion(database);
      if (version > latestSchemaVersion())
        throw StoreError("the database's schema is version " + std::to_string(version) +
                         ", newer than this program's " + std::to_string(latestSchemaVersion()));
      if (version == latestSchemaVersion()) {
        database.execute("COMMIT");
        return;
      }
      for (const char* sql : steps()[static_cast<std::size_t>(version)])
        database.execute(inDialect(sql, database.dialect()));
      database.execute("DELETE FROM schema_version");
      database.execute("INSERT INTO schema_version (version) VALUES (" +
                       std::to_string(version + 1) + ")");
      database.execute("COMMIT");
    } catch (const StoreError&) {
      try {
        database.execute("ROLLBACK");
      } catch (const StoreError&) {
      }
      throw;
    }
  }
}

}  // namespace host::board
