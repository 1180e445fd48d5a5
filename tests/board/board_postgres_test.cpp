// Board servers that share one PostgreSQL server, started by the test: each sees the others'
// entries, and a replay stored through one is a repeat for all.
#include <gtest/gtest.h>

#include "host/board/sql_database.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_replays.h"
#include "tests/board/postgres_server.h"

namespace {

using namespace board_test;

TEST(BoardOnPostgres, TwoServersSeeEachOthersEntries) {
  PostgresServer postgres;
  if (const std::string why = postgres.start(); !why.empty()) GTEST_SKIP() << why;
  RunningBoard east(host::board::openPostgres(postgres.connection()));
  RunningBoard west(host::board::openPostgres(postgres.connection()));

  const std::string shots = keptReplay("shots_and_quit.replay");
  const Answer quitter = submit(east.port(), "Quitter", quitGame(6'000'000));
  ASSERT_EQ(quitter.status, 200) << quitter.text;
  const Answer marksman = submit(west.port(), "Marksman", shots);
  ASSERT_EQ(marksman.status, 200) << marksman.text;
  EXPECT_EQ(marksman.body["rank"], 1);

  for (const RunningBoard* board : {&east, &west}) {
    const Answer boards = request(board->port(), "GET", "/api/boards");
    ASSERT_EQ(boards.status, 200) << boards.text;
    ASSERT_EQ(boards.body["open"].size(), 2u) << boards.text;
    EXPECT_EQ(boards.body["open"][0]["name"], "Marksman");
    EXPECT_EQ(boards.body["open"][0]["score"], kShotsAndQuitScore);
    EXPECT_EQ(boards.body["open"][1]["name"], "Quitter");
    const Answer watched = request(
        board->port(), "GET", "/api/replays/" + boards.body["open"][0]["id"].get<std::string>());
    EXPECT_EQ(watched.text, shots);
  }
  const Answer again = submit(east.port(), "Copycat", shots);
  EXPECT_EQ(again.status, 409) << again.text;
  EXPECT_EQ(again.body["name"], "Marksman");
}

TEST(BoardOnPostgres, AConnectionStringWithAPasswordIsRefused) {
  EXPECT_THROW(host::board::openPostgres("postgresql://board:secret@localhost/board"),
               host::board::StoreError);
  EXPECT_THROW(host::board::openPostgres("host=/nowhere password=secret"), host::board::StoreError);
}

}  // namespace
