// The board's API over real HTTP on 127.0.0.1, stored in a real SQLite file: a replay played
// again and ranked by what its game did, and each way a submission is refused.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "host/board/sql_database.h"
#include "host/replay/replay_file.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_replays.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace board_test;
using nlohmann::json;

class BoardApiTest : public ::testing::Test {
 protected:
  std::unique_ptr<RunningBoard> start(ServerSettings settings = {}) {
    return std::make_unique<RunningBoard>(
        host::board::openSqlite((folder_.path() / "board.sqlite").string()), settings);
  }
  test_support::TempFolder folder_;
};

TEST_F(BoardApiTest, ReplaysRankedByWhatTheirGameDidNotByWhatTheClientClaims) {
  const auto board = start();
  const std::string shots = keptReplay("shots_and_quit.replay");
  const std::string quit = quitGame(3'000'000);

  // A claimed score far above the game's is not read: the quit game stays below the hit.
  const Answer first = submit(board->port(), "Quitter", quit, {{"score", 9999}});
  ASSERT_EQ(first.status, 200) << first.text;
  EXPECT_EQ(first.body["score"], 0);
  EXPECT_EQ(first.body["rank"], 1);
  EXPECT_EQ(first.body["board"], "open");
  EXPECT_EQ(first.body["day"], kFixedDay);

  const Answer second = submit(board->port(), "Marksman", shots, {{"score", 0}, {"rank", 5}});
  ASSERT_EQ(second.status, 200) << second.text;
  EXPECT_EQ(second.body["score"], kShotsAndQuitScore);
  EXPECT_EQ(second.body["rank"], 1);

  // An equal score ranks after the earlier one.
  const Answer third = submit(board->port(), "Late", quitGame(3'100'000));
  ASSERT_EQ(third.status, 200) << third.text;
  EXPECT_EQ(third.body["rank"], 3);

  const Answer boards = request(board->port(), "GET", "/api/boards");
  ASSERT_EQ(boards.status, 200) << boards.text;
  EXPECT_EQ(boards.body["day"], kFixedDay);
  EXPECT_TRUE(boards.body["challenge"].empty());
  const json& open = boards.body["open"];
  ASSERT_EQ(open.size(), 3u);
  const char* names[] = {"Marksman", "Quitter", "Late"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(open[i]["rank"], i + 1);
    EXPECT_EQ(open[i]["name"], names[i]);
    EXPECT_EQ(open[i]["when"], "2026-12-25T12:00:00Z");
  }
  EXPECT_EQ(open[0]["score"], kShotsAndQuitScore);

  // Watching: the stored replay is the text that was sent, byte for byte.
  const Answer watched =
      request(board->port(), "GET", "/api/replays/" + open[0]["id"].get<std::string>());
  ASSERT_EQ(watched.status, 200);
  EXPECT_EQ(watched.text, shots);
  EXPECT_EQ(request(board->port(), "GET", "/api/replays/" + std::string(32, '0')).status, 404);
  EXPECT_EQ(request(board->port(), "GET", "/api/replays/..%2F..%2Fetc").status, 404);
}

// The same replay with one field changed and its checksum made right again: well formed, but
// not what its session did.
std::string resealedWithOtherScreen(const std::string& text) {
  auto replay = std::get<host::replay::Replay>(host::replay::parseReplay(text));
  replay.screenHash ^= 1;
  return host::replay::formatReplay(replay);
}

TEST_F(BoardApiTest, EachRefusalSaysWhyAndStoresNothing) {
  ServerSettings settings;
  settings.maxSessionNs = 60 * services::kNsPerSecond;
  const auto board = start(settings);
  const std::string good = quitGame(4'000'000);
  std::string edited = good;
  edited[edited.find("end ") + 4] ^= 1;  // a digit of the end's time
  const std::string cutShort = good.substr(0, good.size() - 30);
  // Q at 5 s, then the game-over question left open past the minute the server plays.
  const std::string tooLong = recordSession(4'100'000, "1:space 1.5:space 5:q 61:n");
  const std::string titleOnly = recordSession(4'200'000, "1:space", 20);
  std::string tooLarge = good;
  tooLarge.append(64 * 1024, 'x');

  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* error;
  };
  const auto body = [](const std::string& name, const std::string& replay) {
    return json{{"name", name}, {"replay", replay}}.dump();
  };
  const std::vector<Case> cases = {
      {"a challenge of another day", body("Ann", quitChallenge(4'300'000, "2026-12-24")), 422,
       "wrong-day"},
      {"edited", body("Ann", edited), 422, "not-a-replay"},
      {"cut short", body("Ann", cutShort), 422, "not-a-replay"},
      {"not a replay at all", body("Ann", "hello"), 422, "not-a-replay"},
      {"too long a session", body("Ann", tooLong), 422, "too-long"},
      {"no game reached its end", body("Ann", titleOnly), 422, "no-finished-game"},
      {"fingerprints that the session does not give", body("Ann", resealedWithOtherScreen(good)),
       422, "does-not-match"},
      {"too large a replay", body("Ann", tooLarge), 413, "too-large"},
      {"too large a request", std::string(200 * 1024, ' '), 413, "too-large"},
      {"not JSON", "name=Ann", 400, "bad-request"},
      {"no replay", json{{"name", "Ann"}}.dump(), 400, "bad-request"},
      {"a number for a name", json{{"name", 7}, {"replay", good}}.dump(), 400, "bad-request"},
      {"an empty name", body("", good), 422, "bad-name"},
      {"a name of 17", body(std::string(17, 'a'), good), 422, "bad-name"},
      {"a control character", body("Ann\n", good), 422, "bad-name"},
      {"a character beyond ASCII", body("Ren\xc3\xa9", good), 422, "bad-name"},
      {"a space at the end", body("Ann ", good), 422, "bad-name"},
  };
  for (const Case& c : cases) {
    const Answer answer = request(board->port(), "POST", "/api/submissions", c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
    EXPECT_EQ(answer.body["error"], c.error) << c.what << ": " << answer.text;
    if (answer.status != 413) {
      EXPECT_FALSE(answer.body["reason"].get<std::string>().empty()) << c.what;
    }
  }
  EXPECT_TRUE(request(board->port(), "GET", "/api/boards").body["open"].empty());

  // Sent twice: one entry, and the second answer names it.
  const Answer first = submit(board->port(), "Ann", good);
  ASSERT_EQ(first.status, 200) << first.text;
  const Answer again = submit(board->port(), "Bob", good);
  EXPECT_EQ(again.status, 409) << again.text;
  EXPECT_EQ(again.body["error"], "sent-twice");
  EXPECT_EQ(again.body["id"], first.body["id"]);
  EXPECT_EQ(again.body["name"], "Ann");
  EXPECT_EQ(request(board->port(), "GET", "/api/boards").body["open"].size(), 1u);
}

TEST_F(BoardApiTest, ChallengesAreRankedApartFromOpenGames) {
  const auto board = start();
  // Two players pass the titles at other instants; their challenges are still different replays.
  const Answer first = submit(board->port(), "Early", quitChallenge(1'000'000, kFixedDay));
  ASSERT_EQ(first.status, 200) << first.text;
  EXPECT_EQ(first.body["board"], "challenge");
  EXPECT_EQ(first.body["day"], kFixedDay);
  const Answer second = submit(board->port(), "Later", quitChallenge(5'000'000, kFixedDay));
  ASSERT_EQ(second.status, 200) << second.text;
  EXPECT_EQ(second.body["rank"], 2);
  const Answer open = submit(board->port(), "Open", keptReplay("shots_and_quit.replay"));
  EXPECT_EQ(open.body["board"], "open");
  EXPECT_EQ(open.body["rank"], 1);

  const Answer boards = request(board->port(), "GET", "/api/boards");
  ASSERT_EQ(boards.body["challenge"].size(), 2u);
  EXPECT_EQ(boards.body["challenge"][0]["name"], "Early");
  EXPECT_EQ(boards.body["challenge"][1]["name"], "Later");
  ASSERT_EQ(boards.body["open"].size(), 1u);
  EXPECT_EQ(boards.body["open"][0]["name"], "Open");
}

TEST_F(BoardApiTest, AnAddressPastItsSubmissionsOfTheMinuteIsToldToWait) {
  ServerSettings settings;
  settings.perMinute = 3;
  const auto board = start(settings);
  // Refused submissions count too: each costs the server its reading.
  EXPECT_EQ(submit(board->port(), "Ann", "hello").status, 422);
  EXPECT_EQ(submit(board->port(), "Ann", quitGame(5'000'000)).status, 200);
  EXPECT_EQ(submit(board->port(), "", "hello").status, 422);
  const Answer limited = submit(board->port(), "Ann", quitGame(5'100'000));
  EXPECT_EQ(limited.status, 429) << limited.text;
  EXPECT_EQ(limited.body["error"], "too-many");
  // Reading the boards is not limited.
  EXPECT_EQ(request(board->port(), "GET", "/api/boards").status, 200);
}

// Every worker busy and the queue full: a submission is turned away at once, not held.
TEST_F(BoardApiTest, ASubmissionFindingEveryWorkerAndTheQueueTakenIsAnswered503) {
  host::board::ScoreStore store(host::board::openSqlite((folder_.path() / "b.sqlite").string()));
  host::board::WorkerPool verifiers(1, 0);
  host::board::RateLimiter limiter(1000);
  host::board::BoardApi api(store, verifiers, limiter, {}, fixedNow);
  std::promise<void> release;
  std::promise<void> started;
  ASSERT_TRUE(verifiers.tryPost([&, held = release.get_future().share()] {
    started.set_value();
    held.wait();
  }));
  started.get_future().wait();
  const std::string body = json{{"name", "Ann"}, {"replay", quitGame(8'000'000)}}.dump();
  const auto busy = api.handle({"POST", "/api/submissions", body, "127.0.0.1"});
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(json::parse(busy.body)["error"], "busy");
  release.set_value();
}

TEST_F(BoardApiTest, TheFileKeepsTheBoardAcrossARestart) {
  std::string id;
  {
    const auto board = start();
    const Answer answer = submit(board->port(), "Ann", keptReplay("shots_and_quit.replay"));
    ASSERT_EQ(answer.status, 200) << answer.text;
    id = answer.body["id"];
  }
  const auto board = start();
  const Answer boards = request(board->port(), "GET", "/api/boards");
  ASSERT_EQ(boards.body["open"].size(), 1u);
  EXPECT_EQ(boards.body["open"][0]["id"], id);
  EXPECT_EQ(boards.body["open"][0]["name"], "Ann");
  EXPECT_EQ(boards.body["open"][0]["score"], kShotsAndQuitScore);
}

TEST_F(BoardApiTest, UnknownPathsAndMethodsAreRefusedAsJson) {
  const auto board = start();
  EXPECT_EQ(request(board->port(), "GET", "/api/nothing").status, 404);
  EXPECT_EQ(request(board->port(), "GET", "/api/submissions").status, 405);
  EXPECT_EQ(request(board->port(), "POST", "/api/boards", "{}").status, 405);
}

}  // namespace
