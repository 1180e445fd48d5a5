// Board servers that share one PostgreSQL server, started by the test: each sees the others'
// entries, and a replay stored through one is a repeat for all.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// Every process of the database server stopped mid-request: a submission and a read are each
// answered 503 once their statement's deadline has passed, not held while the server is frozen,
// and once it runs again the board stores and serves as before.
TEST(BoardOnPostgres, AFrozenServerCostsARequestItsDeadlineAndNoMore) {
  PostgresServer postgres;
  if (const std::string why = postgres.start(); !why.empty()) GTEST_SKIP() << why;
  const std::string connection = postgres.connection();
  RunningBoard board(
      [connection] {
        return host::board::openPostgres(connection, {.connectSeconds = 2, .statementMs = 1'000});
      },
      2);
  const std::string first = quitGame(7'000'000);
  const Answer stored = submit(board.port(), "Before", first);
  ASSERT_EQ(stored.status, 200) << stored.text;
  const std::string replayPath = "/api/replays/" + stored.body["id"].get<std::string>();

  postgres.freeze();
  // Far beyond the deadlines, far short of never.
  constexpr auto kBound = std::chrono::seconds(30);
  const auto frozenAt = std::chrono::steady_clock::now();
  const Answer submitted = submit(board.port(), "During", quitGame(7'100'000));
  const Answer read = request(board.port(), "GET", replayPath);
  const auto took = std::chrono::steady_clock::now() - frozenAt;
  postgres.thaw();
  EXPECT_EQ(submitted.status, 503) << submitted.text;
  EXPECT_EQ(submitted.body["error"], "unavailable") << submitted.text;
  EXPECT_EQ(read.status, 503) << read.text;
  EXPECT_LT(took, kBound);

  // A connection dropped waits a moment before the next attempt: the first answers after the
  // thaw may still be 503, then the game is stored.
  Answer after;
  for (const auto start = std::chrono::steady_clock::now();
       std::chrono::steady_clock::now() - start < kBound;
       std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    if ((after = submit(board.port(), "After", quitGame(7'100'000))).status != 503) break;
  EXPECT_EQ(after.status, 200) << after.text;
  const Answer watched = request(board.port(), "GET", replayPath);
  EXPECT_EQ(watched.status, 200) << watched.text;
  EXPECT_EQ(watched.text, first);
}

TEST(BoardOnPostgres, AConnectionStringWithAPasswordIsRefused) {
  EXPECT_THROW(host::board::openPostgres("postgresql://board:secret@localhost/board"),
               host::board::StoreError);
  EXPECT_THROW(host::board::openPostgres("host=/nowhere password=secret"), host::board::StoreError);
}

}  // namespace
