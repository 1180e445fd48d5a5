// The window's --submit: its run's replay sent to a real board server, the answer told, and
// a recording that no board took kept aside.
#include "host/desktop/board_submission.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "host/board/sql_database.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_replays.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace board_test;
using host::desktop::submitToBoard;

// The board's answer to GET /api/challenge, as the window reads it before it opens.
TEST(BoardChallenge, TheBoardsDayAndValueOrWhyThereIsNone) {
  // No server runs in this test: the status and body go straight to the reader, and the address
  // matters only for the text of the messages.
  const std::string url = "http://127.0.0.1:8023/";
  const host::common::Challenge drawn{std::chrono::year(2026) / 12 / 25, 4'321'000};
  const auto read = [&url](int status, std::string_view body) {
    return host::desktop::readBoardChallenge(url, status, body);
  };
  EXPECT_EQ(
      read(200, R"({"day":"2026-12-25","timeOfDay":4321000,"closesAt":"2026-12-26T00:10:00Z"})"),
      host::desktop::BoardChallenge(drawn));
  // A value of 0 is a valid challenge, not a missing one, and the answer is accepted without
  // `closesAt`.
  EXPECT_EQ(read(200, R"({"day":"2026-12-25","timeOfDay":0})"),
            host::desktop::BoardChallenge(host::common::Challenge{drawn.day, 0}));
  // Each case pairs an answer with a piece of the message it must give. With a `reason` in the
  // body the message quotes it; without one, as for the 404, it falls back to the HTTP status. The
  // value's range is tested just outside both ends, by -1 and 8640000, and a number written as a
  // string is refused too.
  const std::pair<std::pair<int, std::string_view>, std::string> refused[] = {
      {{503, R"({"error":"store-unavailable","reason":"the board's database cannot be reached"})"},
       "the board at " + url +
           " has no challenge to play (the board's database cannot be reached)"},
      {{404, R"({"error":"not-found"})"}, "has no challenge to play (HTTP 404)"},
      {{200, "<html>a proxy's page</html>"}, "answered HTTP 200 with no answer of a board"},
      {{200, R"({"day":"2026-02-30","timeOfDay":1})"}, "with no challenge it could be"},
      {{200, R"({"day":"2026-12-25","timeOfDay":8640000})"}, "with no challenge it could be"},
      {{200, R"({"day":"2026-12-25","timeOfDay":-1})"}, "with no challenge it could be"},
      {{200, R"({"day":"2026-12-25","timeOfDay":"4321000"})"}, "with no challenge it could be"},
      {{200, R"({"timeOfDay":4321000})"}, "with no challenge it could be"},
  };
  for (const auto& [answer, message] : refused) {
    const auto got = read(answer.first, answer.second);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << answer.second;
    // A substring search, so most cases name only the part that tells them apart; the first also
    // checks that the address is in the message.
    EXPECT_NE(std::get<std::string>(got).find(message), std::string::npos)
        << std::get<std::string>(got);
  }
}

TEST(BoardChallenge, ABoardThatDoesNotAnswerIsSaidInPlainWords) {
  test_support::TempFolder folder;
  int closedPort = 0;
  {
    // A board is started only to learn a port that was free a moment ago. The port has to be read
    // inside the block, since the board is gone at its end.
    RunningBoard gone(host::board::openSqlite((folder.path() / "board.sqlite").string()));
    closedPort = gone.port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
  const auto asked = host::desktop::fetchBoardChallenge(url);
  ASSERT_TRUE(std::holds_alternative<std::string>(asked));
  // Only the start is compared, up to the opening bracket: the cause that follows is left open.
  EXPECT_TRUE(std::get<std::string>(asked).starts_with("the board at " + url + " did not answer ("))
      << std::get<std::string>(asked);
}

TEST(BoardSubmission, TheBoardsAnswerIsToldAsTheRankOrTheReason) {
  test_support::TempFolder folder;
  RunningBoard board(host::board::openSqlite((folder.path() / "board.sqlite").string()));
  const std::string url = "http://127.0.0.1:" + std::to_string(board.port()) + "/";
  const std::string shots = keptReplay("shots_and_quit.replay");

  const auto ranked = submitToBoard(url, "Ann", shots);
  EXPECT_TRUE(ranked.ranked);
  EXPECT_EQ(ranked.message, "ranked 1 on the open board of 2026-12-25 with 1 missiles destroyed");
  // Sending the same replay again still counts as ranked and gives the rank it already has, 1, so
  // only the message tells a repeat from a first submission.
  const auto again = submitToBoard(url, "Ann", shots);
  EXPECT_TRUE(again.ranked);
  EXPECT_EQ(again.message, "this game is on the board already, ranked 1");
  // The first 40 characters of the same replay stand for a damaged recording.
  const auto refused = submitToBoard(url, "Ann", shots.substr(0, 40));
  EXPECT_FALSE(refused.ranked);
  EXPECT_TRUE(refused.message.starts_with("the board did not rank the game: ")) << refused.message;
  // Without the trailing slash, and below a path of its own, the address is the same board's.
  EXPECT_TRUE(submitToBoard(url.substr(0, url.size() - 1), "Bob", quitGame(7'000'000)).ranked);
}

TEST(BoardSubmission, ARecordingNoBoardTookIsKeptAside) {
  test_support::TempFolder folder;
  int closedPort = 0;
  {
    RunningBoard gone(host::board::openSqlite((folder.path() / "board.sqlite").string()));
    closedPort = gone.port();
  }
  // Points the state folder into the temporary one, so the kept file lands where the loop below
  // looks. It must be set before the submission.
  ASSERT_EQ(setenv("XDG_STATE_HOME", folder.path().c_str(), 1), 0);
  const std::string text = quitGame(7'100'000);
  const auto recording = std::get<host::replay::Replay>(host::replay::parseReplay(text));
  const int status = host::desktop::submitRecording(
      "http://127.0.0.1:" + std::to_string(closedPort) + "/", "Ann", recording, 0);
  unsetenv("XDG_STATE_HOME");
  // The call reports 1 even though the recording itself was kept.
  EXPECT_EQ(status, 1);
  int kept = 0;
  // The iterator throws if the folder was never made, which fails the test as well.
  for (const auto& entry :
       std::filesystem::directory_iterator(folder.path() / "intercept-shield")) {
    ++kept;
    const auto read = host::replay::readReplayFile(entry.path().string());
    ASSERT_TRUE(std::holds_alternative<host::replay::Replay>(read));
    EXPECT_EQ(std::get<host::replay::Replay>(read), recording);
  }
  // Without this count an empty folder would pass, as the loop's checks would never run.
  EXPECT_EQ(kept, 1);
}

}  // namespace
