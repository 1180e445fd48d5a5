// The board's API over real HTTP on 127.0.0.1, stored in a real SQLite file and in a real
// PostgreSQL database: a replay played again and ranked by what its game did, each way a
// submission is refused, one entry per game, and the day's challenge drawn by the board.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "host/board/daily_challenge.h"
#include "host/board/sql_database.h"
#include "host/replay/replay_file.h"
#include "services/random_generator.h"
#include "tests/board/board_databases.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_replays.h"

namespace {

using namespace board_test;
using nlohmann::json;

// Gives the tests below a suite name of their own. A TEST_P here runs once for SQLite and once for
// PostgreSQL, by the instantiation near the end, so its expectations must hold on both. The plain
// TEST cases after that are not part of this suite and open SQLite themselves.
class BoardApiTest : public OnEachDatabase {};

// A value the board's draw gives, other than the public rule's for the fixed day.
constexpr std::uint32_t kDrawn = 1'234'567;

// Passed as a server's `draw`, so a test can record a challenge game with the day's value before
// it has asked the server for it.
std::uint32_t drawnValue() {
  return kDrawn;
}

// The day `days` after the fixed one, as challenge text; negative counts go back. The floor drops
// the time of day, so noon on 2026-12-25 plus 1 gives 2026-12-26, and month and year ends come out
// right because the sum is made on day counts.
std::string fixedDayPlus(int days) {
  using namespace std::chrono;
  return host::common::challengeDayText(
      year_month_day{floor<std::chrono::days>(fixedNow()) + std::chrono::days(days)});
}

TEST_P(BoardApiTest, ReplaysRankedByWhatTheirGameDidNotByWhatTheClientClaims) {
  const auto board = start();
  const std::string shots = keptReplay("shots_and_quit.replay");
  const std::string quit = quitGame(3'000'000);

  // A claimed score far above the game's is not read: the quit game stays below the hit.
  const Answer first = submit(board->port(), "Quitter", quit, {{"score", 9999}});
  ASSERT_EQ(first.status, 200) << first.text;
  // The replayed game scored nothing, so the 9999 sent beside it has left no trace.
  EXPECT_EQ(first.body["score"], 0);
  EXPECT_EQ(first.body["rank"], 1);
  EXPECT_EQ(first.body["board"], "open");
  EXPECT_EQ(first.body["day"], kFixedDay);

  const Answer second = submit(board->port(), "Marksman", shots, {{"score", 0}, {"rank", 5}});
  ASSERT_EQ(second.status, 200) << second.text;
  EXPECT_EQ(second.body["score"], kShotsAndQuitScore);
  // Rank 1 again, now for another entry: the rank is the place at the moment of the answer, and
  // this score pushes Quitter down to 2.
  EXPECT_EQ(second.body["rank"], 1);

  // An equal score ranks after the earlier one.
  const Answer third = submit(board->port(), "Late", quitGame(3'100'000));
  ASSERT_EQ(third.status, 200) << third.text;
  // Quitter and Late both score 0 and Marksman more, so the order is Marksman, Quitter, Late. The
  // two quit games are recorded with different numbers because a second copy of one game would be
  // answered 409 instead of ranked.
  EXPECT_EQ(third.body["rank"], 3);

  const Answer boards = request(board->port(), "GET", "/api/boards");
  ASSERT_EQ(boards.status, 200) << boards.text;
  EXPECT_EQ(boards.body["day"], kFixedDay);
  EXPECT_TRUE(boards.body["challenge"].empty());
  const json& open = boards.body["open"];
  // An ASSERT, because the loop and the lookups after it index three entries.
  ASSERT_EQ(open.size(), 3u);
  const char* names[] = {"Marksman", "Quitter", "Late"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(open[i]["rank"], i + 1);
    EXPECT_EQ(open[i]["name"], names[i]);
    // The board's clock stands still, so all three entries show the same time. The tie between
    // Quitter and Late must therefore be settled by something other than this text.
    EXPECT_EQ(open[i]["when"], "2026-12-25T12:00:00Z");
    EXPECT_EQ(open[i]["watchable"], true);
  }
  EXPECT_EQ(open[0]["score"], kShotsAndQuitScore);

  // Watching: the stored replay is the text that was sent, byte for byte.
  const Answer watched =
      request(board->port(), "GET", "/api/replays/" + open[0]["id"].get<std::string>());
  ASSERT_EQ(watched.status, 200);
  EXPECT_EQ(watched.text, shots);
  // An id that names no entry and one that spells a path with encoded slashes get the same 404.
  EXPECT_EQ(request(board->port(), "GET", "/api/replays/" + std::string(32, '0')).status, 404);
  EXPECT_EQ(request(board->port(), "GET", "/api/replays/..%2F..%2Fetc").status, 404);
}

// The same replay with one field changed and its checksum made right again: well formed, but
// not what its run did.
std::string resealedWithOtherScreen(const std::string& text) {
  // std::get throws if the text does not parse, so `text` must be a well-formed replay. Flipping
  // the lowest bit changes the hash whatever its value was.
  auto replay = std::get<host::replay::Replay>(host::replay::parseReplay(text));
  replay.screenHash ^= 1;
  return host::replay::formatReplay(replay);
}

TEST_P(BoardApiTest, EachRefusalSaysWhyAndStoresNothing) {
  ServerSettings settings;
  // The run in `tooLong` has its last key at 61 s, just past this limit of 60 s.
  settings.maxRunNs = 60 * services::kNsPerSecond;
  settings.draw = drawnValue;
  const auto board = start(settings);
  const std::string good = quitGame(4'000'000);
  std::string edited = good;
  // ASCII digits pair up under ^ 1 ('4' becomes '5', '9' becomes '8'), so the time stays a number
  // and only its value changes. The checksum is left as it was, unlike in resealedWithOtherScreen.
  edited[edited.find("end ") + 4] ^= 1;  // a digit of the end's time
  const std::string cutShort = good.substr(0, good.size() - 30);
  // Q at 5 s, then the game-over question left open past the minute the server plays.
  const std::string tooLong = recordRun(4'100'000, "1:space 1.5:space 5:q 61:n");
  const std::string titleOnly = recordRun(4'200'000, "1:space", 20);
  std::string tooLarge = good;
  tooLarge.append(64 * 1024, 'x');

  // `what` is printed when a case fails; `status` and `error` are what the answer must carry.
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* error;
  };
  // dump() escapes the newline of the control-character case, so the body stays valid JSON and the
  // name itself is what gets refused. It throws on invalid UTF-8, so a name beyond ASCII must be
  // written here as whole byte sequences.
  const auto body = [](const std::string& name, const std::string& replay) {
    return json{{"name", name}, {"replay", replay}}.dump();
  };
  // Each case should have one thing wrong. `good` is accepted further down, so the cases that pair
  // it with a bad name are refused for the name alone. The oversized request is nothing but
  // spaces, which is no JSON either: its 413, not 400, shows that the size is judged before the
  // content.
  const std::vector<Case> cases = {
      {"yesterday's practice challenge, past the grace",
       body("Ann", quitChallenge(4'300'000, "2026-12-24")), 422, "wrong-day"},
      {"tomorrow's practice challenge", body("Ann", quitChallenge(4'310'000, fixedDayPlus(1))), 422,
       "wrong-day"},
      {"today's practice challenge (the public rule's value)",
       body("Ann", quitChallenge(4'320'000, kFixedDay)), 422, "not-todays-challenge"},
      {"today with a value the board did not draw",
       body("Ann", quitDrawnChallenge(4'330'000, kFixedDay, kDrawn + 1)), 422,
       "not-todays-challenge"},
      {"edited", body("Ann", edited), 422, "not-a-replay"},
      {"cut short", body("Ann", cutShort), 422, "not-a-replay"},
      {"not a replay at all", body("Ann", "hello"), 422, "not-a-replay"},
      {"too long a run", body("Ann", tooLong), 422, "too-long"},
      {"no game reached its end", body("Ann", titleOnly), 422, "no-finished-game"},
      {"fingerprints that the run does not give", body("Ann", resealedWithOtherScreen(good)), 422,
       "does-not-match"},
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
  // The whole table comes from one address, and refused submissions count towards its limit, so
  // the settings must leave room for every case added here and for the two submissions after the
  // loop.
  for (const Case& c : cases) {
    const Answer answer = request(board->port(), "POST", "/api/submissions", c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
    EXPECT_EQ(answer.body["error"], c.error) << c.what << ": " << answer.text;
    // The reason is read as a string, so it must be present as one; the answers about size are
    // held to their error code alone.
    if (answer.status != 413) {
      EXPECT_FALSE(answer.body["reason"].get<std::string>().empty()) << c.what;
    }
  }
  // Checked once after the whole table: a single case stored by mistake would show up here.
  const Answer boards = request(board->port(), "GET", "/api/boards");
  EXPECT_TRUE(boards.body["open"].empty());
  EXPECT_TRUE(boards.body["challenge"].empty());

  // Sent twice: one entry, and the second answer names it.
  const Answer first = submit(board->port(), "Ann", good);
  ASSERT_EQ(first.status, 200) << first.text;
  const Answer again = submit(board->port(), "Bob", good);
  EXPECT_EQ(again.status, 409) << again.text;
  EXPECT_EQ(again.body["error"], "sent-twice");
  // The answer points to the entry already there, under Ann's name and not Bob's: who sends a game
  // does not make it a new one.
  EXPECT_EQ(again.body["id"], first.body["id"]);
  EXPECT_EQ(again.body["name"], "Ann");
  EXPECT_EQ(again.body["rank"], 1);
  EXPECT_EQ(request(board->port(), "GET", "/api/boards").body["open"].size(), 1u);
}

// A leader's replay taken from the board and changed where the game does not look: the same
// first game, so the same entry.
TEST_P(BoardApiTest, TheSameGameInAnotherFileIsOneEntry) {
  ServerSettings settings;
  // The challenge case is recorded with kDrawn, so the board has to draw that value or the
  // original would be refused.
  settings.draw = drawnValue;
  const auto board = start(settings);
  using Change = void (*)(host::replay::Replay&);
  // `change` is a plain function pointer, so the lambdas in the table cannot capture anything.
  struct Case {
    const char* what;
    std::string original;
    Change change;
  };
  // The cases share one board, so each needs a game of its own; otherwise a later original would
  // itself be answered as sent twice.
  const std::vector<Case> cases = {
      {"the time-of-day line of a challenge", quitDrawnChallenge(2'000'000, kFixedDay, kDrawn),
       [](host::replay::Replay& r) { r.start.startHundredths += 123'456; }},
      {"a character added to a title key", quitGame(2'100'000),
       [](host::replay::Replay& r) { r.keys.front().character = ' '; }},
      {"the first title key 1 ms later", quitGame(2'200'000),
       [](host::replay::Replay& r) { r.keys.front().atNs += services::kNsPerMs; }},
  };
  for (const Case& c : cases) {
    const Answer first = submit(board->port(), "Leader", c.original);
    ASSERT_EQ(first.status, 200) << c.what << ": " << first.text;
    // The change is made on the parsed replay and written out again, which renews the checksum.
    // Editing the text directly would end in not-a-replay and never reach the comparison of games.
    auto replay = std::get<host::replay::Replay>(host::replay::parseReplay(c.original));
    c.change(replay);
    const std::string copy = host::replay::formatReplay(replay);
    // Had the change left the text as it was, the 409 below would prove no more than that an
    // identical file is recognised.
    ASSERT_NE(copy, c.original) << c.what;
    const Answer again = submit(board->port(), "Copycat", copy);
    EXPECT_EQ(again.status, 409) << c.what << ": " << again.text;
    EXPECT_EQ(again.body["error"], "sent-twice") << c.what;
    EXPECT_EQ(again.body["name"], "Leader") << c.what;
  }
}

// Two servers on one database ask for the day's challenge: one value, drawn once, served for
// today alone.
TEST_P(BoardApiTest, TheDaysChallengeIsDrawnOnceForEveryServerAndServedForTodayAlone) {
  // Counts the draws of both servers. It is atomic because they may draw on their own threads, and
  // declared before them because their settings refer to it until they stop.
  std::atomic<int> draws = 0;
  ServerSettings first;
  first.draw = [&draws] {
    ++draws;
    return kDrawn;
  };
  ServerSettings second;
  // A different value from the first server's, so that a draw made here would show in the answer
  // as well as in the count.
  second.draw = [&draws] {
    ++draws;
    return kDrawn + 7;
  };
  const auto east = start(first);
  const auto west = start(second);
  // East is asked first, so its value is the one stored; west must then find it in the shared
  // database and not draw.
  const Answer a = request(east->port(), "GET", "/api/challenge");
  ASSERT_EQ(a.status, 200) << a.text;
  // The inner parentheses keep the commas between the braces from splitting the macro's arguments.
  // Comparing the whole body also catches a field too many.
  EXPECT_EQ(a.body, (json{{"day", kFixedDay},
                          {"timeOfDay", kDrawn},
                          {"closesAt", fixedDayPlus(1) + "T00:00:00Z"}}));
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(request(west->port(), "GET", "/api/challenge").body, a.body);
  EXPECT_EQ(request(east->port(), "GET", "/api/challenge").body, a.body);
  // Four requests to two servers, one draw.
  EXPECT_EQ(draws, 1);
  // Nothing was drawn, and so nothing can be known, of tomorrow.
  EXPECT_FALSE(east->store().challenge(fixedDayPlus(1)));
}

TEST_P(BoardApiTest, TheDrawSkipsTheFirstGamesOfRecentDaysAndOfTheDaysPractice) {
  // Works on the store and the draw directly, with no server, so that the offered values and the
  // days before are fully under the test's control.
  host::board::ScoreStore store(connect());
  const std::string today = kFixedDay;
  const auto day = *host::common::parseChallengeDay(today);
  const std::uint32_t practice = host::common::challengeTimeOfDay(day);
  const std::uint32_t lastYear = 3'000'000;
  // 366 days back is the last day that still counts and 367 the first that does not, so these two
  // lines pin the edge of the window from both sides.
  store.storeChallenge(fixedDayPlus(-366), lastYear, 0);
  store.storeChallenge(fixedDayPlus(-367), 3'100'000, 0);  // too long ago to matter
  // Another time of day that seeds like each of them.
  const auto sameSeedAs = [](std::uint32_t value) {
    // Starts one past `value` and wraps at the end of the day, so 8,639,999 goes on to 0. The
    // search ends at the latest when it comes round to `value` itself, which must be a time within
    // the day.
    std::uint32_t other = value + 1;
    while (services::clockSeedBits(other % services::kHundredthsPerDay) !=
           services::clockSeedBits(value))
      ++other;
    return other % services::kHundredthsPerDay;
  };
  // The first four must be passed over: the practice value, last year's value, and a time that
  // seeds like each. The fifth was drawn 367 days ago and is free again.
  const std::vector<std::uint32_t> offered = {practice, sameSeedAs(practice), lastYear,
                                              sameSeedAs(lastYear), 3'100'000};
  std::size_t next = 0;
  // at() throws if a sixth value is asked for, so a draw that refuses too much fails the test
  // instead of reading past the end.
  host::board::DailyChallenges challenges(store, [&] { return offered.at(next++); });
  EXPECT_EQ(challenges.of(day, 0), 3'100'000u);
  // Together with the value above, this shows that four offers were skipped and the fifth taken.
  EXPECT_EQ(next, offered.size());
  EXPECT_EQ(store.challenge(today), 3'100'000u);
}

// A replay of the day's drawn value ranks, and can be watched only once its day has closed.
TEST_P(BoardApiTest, ADrawnChallengeRanksAndIsWatchedOnceItsDayHasClosed) {
  ServerSettings settings;
  settings.draw = drawnValue;
  const auto board = start(settings);
  // Makes sure that the day's value is the one the replay below is recorded with.
  ASSERT_EQ(request(board->port(), "GET", "/api/challenge").body["timeOfDay"], kDrawn);
  const Answer first =
      submit(board->port(), "Early", quitDrawnChallenge(1'000'000, kFixedDay, kDrawn));
  ASSERT_EQ(first.status, 200) << first.text;
  EXPECT_EQ(first.body["board"], "challenge");
  EXPECT_EQ(first.body["day"], kFixedDay);
  EXPECT_EQ(first.body["watchable"], false);
  const Answer open = submit(board->port(), "Open", keptReplay("shots_and_quit.replay"));
  EXPECT_EQ(open.body["board"], "open");
  // First on its own board although the challenge entry came earlier: the two boards are ranked
  // apart.
  EXPECT_EQ(open.body["rank"], 1);

  const Answer boards = request(board->port(), "GET", "/api/boards");
  ASSERT_EQ(boards.body["challenge"].size(), 1u);
  EXPECT_EQ(boards.body["challenge"][0]["name"], "Early");
  EXPECT_EQ(boards.body["challenge"][0]["watchable"], false);
  const std::string path = "/api/replays/" + first.body["id"].get<std::string>();
  const Answer hidden = request(board->port(), "GET", path);
  // 403 and not 404: the entry exists and the board says so, but its keys would give away the
  // day's value.
  EXPECT_EQ(hidden.status, 403) << hidden.text;
  EXPECT_EQ(hidden.body["error"], "not-yet");

  // The next day, on the same database: the game can be watched.
  ServerSettings tomorrow = settings;
  // Noon of the next day, 12 hours after the challenge closed, so the default grace must be
  // shorter than that.
  tomorrow.now = [] { return fixedNow() + std::chrono::hours(24); };
  const auto later = start(tomorrow);
  EXPECT_EQ(request(later->port(), "GET", path).status, 200);
}

// After midnight, yesterday's value still ranks on yesterday's board, for the grace alone.
TEST_P(BoardApiTest, YesterdaysChallengeRanksOnYesterdaysBoardWithinTheGrace) {
  const auto midnight = std::chrono::floor<std::chrono::days>(fixedNow());
  // Minutes from the fixed day's midnight: -60 is 23:00 the evening before. The server's clock
  // reads it while the test moves it, hence the atomic, and it is declared before the board that
  // refers to it.
  std::atomic<int> minutesPast = -60;
  ServerSettings settings;
  settings.draw = drawnValue;
  settings.grace = std::chrono::minutes(10);
  settings.now = [&] { return midnight + std::chrono::minutes(minutesPast.load()); };
  const auto board = start(settings);
  const std::string yesterday = fixedDayPlus(-1);
  // At 23:00 the day before is still today, so this is its ordinary challenge.
  ASSERT_EQ(request(board->port(), "GET", "/api/challenge").body["day"], yesterday);
  minutesPast = 9;
  const Answer late =
      submit(board->port(), "Late", quitDrawnChallenge(1'100'000, yesterday, kDrawn));
  ASSERT_EQ(late.status, 200) << late.text;
  EXPECT_EQ(late.body["day"], yesterday);
  // Within the grace, its games still tell the value: none is watched yet.
  const std::string path = "/api/replays/" + late.body["id"].get<std::string>();
  EXPECT_EQ(request(board->port(), "GET", path).status, 403);
  EXPECT_EQ(late.body["watchable"], false);
  // The grace ends at exactly 10 minutes, not after it: 9 was accepted and 10 is refused. The
  // replay opens at that same minute, so there is no time at which a game can be watched and its
  // value still be ranked.
  minutesPast = 10;
  const Answer tooLate =
      submit(board->port(), "TooLate", quitDrawnChallenge(1'200'000, yesterday, kDrawn));
  EXPECT_EQ(tooLate.status, 422) << tooLate.text;
  EXPECT_EQ(tooLate.body["error"], "wrong-day");
  EXPECT_EQ(request(board->port(), "GET", path).status, 200);
}

TEST_P(BoardApiTest, AnAddressPastItsSubmissionsOfTheMinuteOrOfTheDayIsToldToWait) {
  ServerSettings settings;
  settings.perMinute = 3;
  const auto board = start(settings);
  // Refused submissions count too: each costs the server its reading.
  EXPECT_EQ(submit(board->port(), "Ann", "hello").status, 422);
  EXPECT_EQ(submit(board->port(), "Ann", quitGame(5'000'000)).status, 200);
  EXPECT_EQ(submit(board->port(), "", "hello").status, 422);
  // The fourth submission of the minute, after a 422, a 200 and another 422. The game is a new
  // one, so it is the count that turns it away.
  const Answer limited = submit(board->port(), "Ann", quitGame(5'100'000));
  EXPECT_EQ(limited.status, 429) << limited.text;
  EXPECT_EQ(limited.body["error"], "too-many");
  // Reading the boards is not limited.
  EXPECT_EQ(request(board->port(), "GET", "/api/boards").status, 200);

  // The minute's limit is raised out of the way, so that the third submission can meet the day's
  // limit alone.
  settings.perMinute = 10;
  settings.perDay = 2;
  // Runs on the same database, yet its first submission is not refused: the three sent to the
  // other server do not count here. The games must still be new ones, as the entries are shared.
  const auto capped = start(settings);
  EXPECT_EQ(submit(capped->port(), "Ann", "hello").status, 422);
  EXPECT_EQ(submit(capped->port(), "Ann", quitGame(5'200'000)).status, 200);
  const Answer today = submit(capped->port(), "Ann", quitGame(5'300'000));
  EXPECT_EQ(today.status, 429) << today.text;
  EXPECT_EQ(today.body["error"], "too-many-today");
}

TEST_P(BoardApiTest, TheDatabaseKeepsTheBoardAcrossARestart) {
  const std::string id = storedByABoardThatStops("Ann");
  // An empty id would mean that nothing was stored, and the checks after the restart would have
  // nothing to look for.
  ASSERT_FALSE(id.empty());
  const auto board = start();
  const Answer boards = request(board->port(), "GET", "/api/boards");
  ASSERT_EQ(boards.body["open"].size(), 1u);
  EXPECT_EQ(boards.body["open"][0]["id"], id);
  EXPECT_EQ(boards.body["open"][0]["name"], "Ann");
  EXPECT_EQ(boards.body["open"][0]["score"], kShotsAndQuitScore);
  EXPECT_EQ(request(board->port(), "GET", "/api/health").body, (json{{"status", "ok"}}));
}

// databaseName supplies the ending of each test's name, so a failure tells which database it came
// from.
INSTANTIATE_TEST_SUITE_P(Databases, BoardApiTest,
                         ::testing::Values(Database::sqlite, Database::postgres), databaseName);

// Every worker busy and the queue full: a submission is turned away at once, not held.
TEST(BoardApi, ASubmissionFindingEveryWorkerAndTheQueueTakenIsAnswered503) {
  // Declared first so that it outlives the store, whose database file lies inside it.
  test_support::TempFolder folder;
  host::board::ScoreStore store(host::board::openSqlite((folder.path() / "b.sqlite").string()));
  // One worker and no waiting places, so a single held job fills the pool.
  host::board::WorkerPool verifiers(1, 0);
  host::board::RateLimiter limiter({.perMinute = 1000});
  host::board::BoardApi api(store, verifiers, limiter, {}, fixedNow);
  std::promise<void> release;
  std::promise<void> started;
  // The shared future can be copied, and the job with it; a plain std::future would make the
  // lambda move-only.
  ASSERT_TRUE(verifiers.tryPost([&, held = release.get_future().share()] {
    started.set_value();
    held.wait();
  }));
  // Waits until the job is really running, so the worker is certain to be taken when the
  // submission arrives.
  started.get_future().wait();
  const std::string body = json{{"name", "Ann"}, {"replay", quitGame(8'000'000)}}.dump();
  // Called straight on the API on this thread. The worker is released only after the answer is
  // checked, so a submission that waited for a place would hang here.
  const auto busy = api.handle({"POST", "/api/submissions", body, "127.0.0.1"});
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(json::parse(busy.body)["error"], "busy");
  release.set_value();
}

TEST(BoardApi, EachVerificationIsCountedWithItsTimeAndTheQueueEmptiesAfterIt) {
  test_support::TempFolder folder;
  host::board::ScoreStore store(host::board::openSqlite((folder.path() / "b.sqlite").string()));
  host::board::WorkerPool verifiers(1, 4);
  host::board::RateLimiter limiter({.perMinute = 1000});
  host::board::BoardApi api(store, verifiers, limiter, {}, fixedNow);
  host::board::BoardMetrics metrics;
  // Connected before the first post, so that none of the three goes uncounted.
  api.countInto(metrics);
  const auto post = [&](const std::string& replay) {
    return api.handle({"POST", "/api/submissions", json{{"name", "Ann"}, {"replay", replay}}.dump(),
                       "127.0.0.1"});
  };
  EXPECT_EQ(post(quitGame(8'100'000)).status, 200);
  EXPECT_EQ(post(quitChallenge(8'200'000, kFixedDay)).status, 422);  // refused, but verified
  EXPECT_EQ(post("hello").status, 422);
  // Even "hello", which is no replay at all, counts as a verification.
  EXPECT_EQ(metrics.verifications(), 3u);
  const std::string text = metrics.render();
  // The newline in the search text ends the number, so the depth must be exactly 0. The line after
  // it rejects a total time that is zero to the last of its nine decimals.
  EXPECT_NE(text.find("board_verifier_queue_depth 0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("board_verification_seconds_total 0.000000000\n"), std::string::npos) << text;
}

TEST(BoardApi, UnknownPathsAndMethodsAreRefusedAsJson) {
  test_support::TempFolder folder;
  RunningBoard board(host::board::openSqlite((folder.path() / "b.sqlite").string()));
  EXPECT_EQ(request(board.port(), "GET", "/api/nothing").status, 404);
  // A known path with the wrong method gets 405, where the unknown path above gets 404; the two
  // boards lines differ from valid requests in the method alone.
  EXPECT_EQ(request(board.port(), "GET", "/api/submissions").status, 405);
  EXPECT_EQ(request(board.port(), "POST", "/api/boards", "{}").status, 405);
}

}  // namespace
