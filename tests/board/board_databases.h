// The board's tests that run on each database it keeps entries in: a SQLite file in a folder of
// the test's, and a database of a PostgreSQL server that the test starts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/board/sql_database.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_replays.h"
#include "tests/board/postgres_server.h"
#include "tests/support/temp_folder.h"

namespace board_test {

enum class Database { sqlite, postgres };

inline std::string databaseName(const ::testing::TestParamInfo<Database>& info) {
  return info.param == Database::sqlite ? "Sqlite" : "Postgres";
}

class OnEachDatabase : public ::testing::TestWithParam<Database> {
 protected:
  void SetUp() override {
    if (GetParam() != Database::postgres) return;
    postgres_ = std::make_unique<PostgresServer>();
    if (const std::string why = postgres_->start(); !why.empty()) GTEST_SKIP() << why;
    connection_ = postgres_->createDatabase("board");
    ASSERT_FALSE(connection_.empty()) << "cannot create the test's database";
  }

  // A new connection to the test's database.
  std::unique_ptr<host::board::SqlDatabase> connect() {
    if (GetParam() == Database::sqlite) return host::board::openSqlite(sqlitePath());
    return host::board::openPostgres(connection_, {.connectSeconds = 2, .statementMs = 5'000});
  }
  host::board::ScoreStore::Connect connector() {
    return [this] { return connect(); };
  }
  std::unique_ptr<RunningBoard> start(ServerSettings settings = {}) {
    return std::make_unique<RunningBoard>(connect(), settings);
  }
  // The kept game shots_and_quit.replay sent as `name` to a board that then stops: its id, empty
  // (a failure told) when it was not stored.
  std::string storedByABoardThatStops(const std::string& name) {
    const auto board = start();
    const Answer answer = submit(board->port(), name, keptReplay("shots_and_quit.replay"));
    EXPECT_EQ(answer.status, 200) << answer.text;
    return answer.status == 200 ? answer.body["id"].get<std::string>() : std::string();
  }
  std::string sqlitePath() const { return (folder_.path() / "board.sqlite").string(); }

  test_support::TempFolder folder_;
  std::unique_ptr<PostgresServer> postgres_;
  std::string connection_;
};

}  // namespace board_test
