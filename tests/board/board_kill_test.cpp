// The board server killed (SIGKILL) while submissions are under way: every score it answered is
// stored, and every row stored is whole: its replay, played again, gives its id and its score.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/board/replay_verifier.h"
#include "host/board/score_store.h"
#include "host/board/sql_database.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_process.h"
#include "tests/board/board_replays.h"
#include "tests/board/postgres_server.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace board_test;

struct Stored {
  std::string id;
  int score;
  std::string replay;
};

std::vector<Stored> everyRow(host::board::SqlDatabase& database) {
  static constexpr host::board::SqlStatement kAll{
      "all_entries", "SELECT id, score, replay, name FROM board_entries ORDER BY seq"};
  std::vector<Stored> rows;
  for (const auto& row : database.run(kAll, {})) {
    // The name is checked here because Stored does not carry it.
    EXPECT_FALSE(row[3].empty());
    rows.push_back(Stored{row[0], std::stoi(row[1]), row[2]});
  }
  return rows;
}

// Four clients submit distinct games without pause; the server is killed once some have been
// answered, with the others in flight.
void killMidSubmission(const std::vector<std::string>& databaseOptions,
                       const std::function<std::unique_ptr<host::board::SqlDatabase>()>& reopen) {
  std::vector<std::string> replays;
  for (std::uint32_t i = 0; i < 48; ++i)
    replays.push_back(quitGame(1'000'000 + i * 997));

  std::vector<std::string> options = {"--workers", "4", "--queue", "64", "--per-minute", "1000000"};
  options.insert(options.end(), databaseOptions.begin(), databaseOptions.end());
  BoardProcess server(options);
  ASSERT_GT(server.port(), 0) << "the server did not start";
  std::mutex mutex;
  std::condition_variable answered;
  std::map<std::string, int> acknowledged;  // id -> score
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c)
    clients.emplace_back([&] {
      for (std::size_t i; (i = next++) < replays.size();) {
        const Answer answer = submit(server.port(), "Player" + std::to_string(i), replays[i]);
        if (answer.status == 0) return;  // the server is gone
        if (answer.status != 200) continue;
        const std::lock_guard lock(mutex);
        acknowledged[answer.body["id"]] = answer.body["score"];
        answered.notify_all();
      }
    });
  {
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return acknowledged.size() >= 12 || next >= replays.size(); });
  }
  server.killNow();
  for (std::thread& client : clients)
    client.join();
  ASSERT_GE(acknowledged.size(), 12u);

  const auto database = reopen();
  const std::vector<Stored> rows = everyRow(*database);
  std::map<std::string, int> stored;
  for (const Stored& row : rows) {
    stored[row.id] = row.score;
    EXPECT_EQ(host::board::replayId(row.replay), row.id) << "a row whose replay is not whole";
    const auto verdict = host::board::verifyReplay(row.replay, kFixedDay, {});
    ASSERT_TRUE(std::holds_alternative<host::board::VerifiedGame>(verdict)) << row.id;
    EXPECT_EQ(std::get<host::board::VerifiedGame>(verdict).missilesDestroyed, row.score);
  }
  for (const auto& [id, score] : acknowledged) {
    ASSERT_TRUE(stored.contains(id)) << "an answered score was lost: " << id;
    EXPECT_EQ(stored[id], score);
  }
}

TEST(BoardKilled, SqliteKeepsEveryAnsweredScoreAndNoHalfRow) {
  test_support::TempFolder folder;
  const std::string file = (folder.path() / "board.sqlite").string();
  killMidSubmission({"--sqlite", file}, [&] { return host::board::openSqlite(file); });
  // The file is sound after the kill.
  const auto database = host::board::openSqlite(file);
  static constexpr host::board::SqlStatement kCheck{"integrity", "PRAGMA integrity_check"};
  const auto check = database->run(kCheck, {});
  ASSERT_EQ(check.size(), 1u);
  EXPECT_EQ(check[0][0], "ok");
}

TEST(BoardKilled, PostgresKeepsEveryAnsweredScoreAndNoHalfRow) {
  PostgresServer postgres;
  // start() returns the reason it could not run, or an empty string; without a server the test is
  // skipped, not failed.
  if (const std::string why = postgres.start(); !why.empty()) GTEST_SKIP() << why;
  killMidSubmission({"--postgres", postgres.connection()},
                    [&] { return host::board::openPostgres(postgres.connection()); });
}

}  // namespace
