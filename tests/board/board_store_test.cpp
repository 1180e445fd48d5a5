// What the board keeps on disk, on each database: a database of the first schema brought up to
// date with its entries, old boards cut to their best, an entry an operator removes, a SQLite
// file its owner's alone, and a stopped PostgreSQL answered at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/board/retention.h"
#include "host/board/schema_migrations.h"
#include "host/board/score_store.h"
#include "tests/board/board_databases.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_replays.h"

namespace {

using namespace board_test;
using host::board::BoardKind;
using host::board::NewEntry;
using host::board::ScoreStore;

// Checks the board's storage from three sides: through the store's own calls, over HTTP against a
// running board, and by running the real program as a child process. Cases on the fixture run once
// for each database, and GetParam() tells them which one they are on. The plain cases start what
// they need themselves. Within a case the steps share one database, so their order counts: what an
// earlier step stored is what a later board, program run or query has to find.
class BoardStoreTest : public OnEachDatabase {};

// The schema the board wrote before it had versions, as that program created it.
void writeFirstSchema(host::board::SqlDatabase& database, bool postgres) {
  // The two databases spell a self-numbering key differently; the rest of the table is common
  // text. No version is recorded, which is why the test below reads version 0 from it.
  database.execute(std::string("CREATE TABLE board_entries (seq ") +
                   (postgres ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"
                             : "INTEGER PRIMARY KEY AUTOINCREMENT") +
                   ", id TEXT NOT NULL UNIQUE, day TEXT NOT NULL,"
                   " board TEXT NOT NULL CHECK (board IN ('challenge', 'open')),"
                   " name TEXT NOT NULL, score INTEGER NOT NULL CHECK (score >= 0),"
                   " submitted_ms BIGINT NOT NULL, replay TEXT NOT NULL)");
  // Within a day and board the highest score comes first, and equal scores fall back to seq, so
  // the earlier row leads.
  database.execute(
      "CREATE INDEX board_entries_rank ON board_entries (day, board, score DESC, seq)");
}

TEST_P(BoardStoreTest, ADatabaseOfTheFirstSchemaKeepsItsEntriesAndTakesNewOnes) {
  const std::string shots = keptReplay("shots_and_quit.replay");
  {
    auto database = connect();
    writeFirstSchema(*database, GetParam() == Database::postgres);
    // The id has to be replayId of the very text stored, or the replay sent again below would not
    // be known as a repeat. seq is left out because PostgreSQL refuses an explicit value for a
    // GENERATED ALWAYS column.
    database->execute(
        "INSERT INTO board_entries (id, day, board, name, score, submitted_ms,"
        " replay) VALUES ('" +
        host::board::replayId(shots) + "', '" + kFixedDay + "', 'open', 'Elder', 1, 1, '" + shots +
        "')");
    EXPECT_EQ(host::board::schemaVersion(*database), 0);
  }
  const auto board = start();
  {
    auto database = connect();
    EXPECT_EQ(host::board::schemaVersion(*database), host::board::latestSchemaVersion());
  }
  const Answer boards = request(board->port(), "GET", "/api/boards");
  ASSERT_EQ(boards.body["open"].size(), 1u) << boards.text;
  EXPECT_EQ(boards.body["open"][0]["name"], "Elder");
  // The old entry is still one: its replay again is a repeat, and a new game ranks below it.
  const Answer again = submit(board->port(), "Copycat", shots);
  EXPECT_EQ(again.status, 409) << again.text;
  EXPECT_EQ(again.body["name"], "Elder");
  const Answer next = submit(board->port(), "Newer", quitGame(2'500'000));
  ASSERT_EQ(next.status, 200) << next.text;
  // Rank 2 needs a game that scores no more than Elder's 1; a replay with a higher score would
  // take the first place.
  EXPECT_EQ(next.body["rank"], 2);
  // A second start finds nothing to do.
  EXPECT_EQ(request(start()->port(), "GET", "/api/boards").body["open"].size(), 2u);
}

TEST_P(BoardStoreTest, RetentionKeepsTheBestOfEachOldBoardAndEveryRecentEntry) {
  ScoreStore store(connect());
  int seq = 0;
  // The running number keeps ids and names distinct, so no entry can be taken for a repeat of
  // another.
  const auto add = [&](const std::string& day, BoardKind board, int score) {
    const std::string id = "entry" + std::to_string(++seq);
    store.add(NewEntry{id, id, day, board, "P" + std::to_string(seq), score, seq, "text"});
  };
  // The scores are added out of order, so the sorted lists expected below cannot come from the
  // order of insertion.
  for (const int score : {5, 9, 1, 7}) {
    add("2026-11-01", BoardKind::open, score);
    add("2026-11-01", BoardKind::challenge, score);
    add("2026-12-20", BoardKind::open, score);
  }
  const host::board::Retention retention{.days = 30, .keep = 2};
  // Each day and board is cut by itself: the two old boards hold 4 entries and keep 2, so 2 x (4 -
  // 2) = 4 go. Counting both boards of the day together would remove 6. The second pass finds
  // nothing over the limit.
  EXPECT_EQ(host::board::applyRetention(store, fixedNow(), retention), 4);
  EXPECT_EQ(host::board::applyRetention(store, fixedNow(), retention), 0);
  const auto scores = [&](const std::string& day, BoardKind board) {
    std::vector<int> found;
    // The limit of 10 is above the 4 entries added to a board, so an entry that wrongly survived
    // would show.
    for (const auto& entry : store.top(day, board, 10))
      found.push_back(entry.score);
    return found;
  };
  EXPECT_EQ(scores("2026-11-01", BoardKind::open), (std::vector<int>{9, 7}));
  EXPECT_EQ(scores("2026-11-01", BoardKind::challenge), (std::vector<int>{9, 7}));
  EXPECT_EQ(scores("2026-12-20", BoardKind::open), (std::vector<int>{9, 7, 5, 1}));
}

// The real program, run to its end: its status and what it printed.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The child writes to files, which cannot fill up and block it as an unread pipe could. They are
// read after the wait, when the output is complete, and before the temporary folder goes.
ProgramRun runBoard(const std::vector<std::string>& words) {
  test_support::TempFolder outputs;
  const std::string out = (outputs.path() / "out").string();
  const std::string err = (outputs.path() / "err").string();
  const pid_t child = fork();
  if (child == 0) {
    // _exit skips the exit handlers and stream buffers that the child copied from the test
    // process.
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    std::vector<std::string> all = {std::string(CIS_BINARY_DIR) + "/intercept-shield-board"};
    all.insert(all.end(), words.begin(), words.end());
    // These pointers lead into the strings of all, which must stay unchanged until execv; the null
    // pointer ends the list.
    std::vector<char*> argv;
    for (std::string& word : all)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails, and 127 differs from the 0 and 1 the tests expect of the
    // program.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const auto slurp = [](const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  // A child ended by a signal has no exit status and is reported as -1.
  return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

TEST_P(BoardStoreTest, AnOperatorRemovesAnEntryAndIsToldWhatItWas) {
  const std::string id = storedByABoardThatStops("Cheat<b>");
  ASSERT_FALSE(id.empty());
  const std::vector<std::string> database =
      GetParam() == Database::sqlite ? std::vector<std::string>{"--sqlite", sqlitePath()}
                                     : std::vector<std::string>{"--postgres", connection_};
  const auto remove = [&](const std::string& which) {
    std::vector<std::string> words = database;
    words.push_back("--remove");
    words.push_back(which);
    return runBoard(words);
  };
  const ProgramRun removed = remove(id);
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "removed '" + id + "': 'Cheat<b>', 1 missiles destroyed, on the open " +
                             "board of '" + kFixedDay + "'\n");
  const ProgramRun again = remove(id);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("no entry '" + id + "'"), std::string::npos) << again.err;
  // What the operator typed is shown, never obeyed by the terminal.
  const ProgramRun escaped = remove("\x1b]0;owned\a");
  EXPECT_EQ(escaped.status, 1);
  // The argument is a terminal's set-title sequence, ESC ] 0 ; text BEL. The raw ESC byte must be
  // absent, with the four visible characters \x1b in its place.
  EXPECT_EQ(escaped.err.find('\x1b'), std::string::npos) << escaped.err;
  EXPECT_NE(escaped.err.find("\\x1b"), std::string::npos) << escaped.err;
  EXPECT_TRUE(request(start()->port(), "GET", "/api/boards").body["open"].empty());
}

// A database added here runs through every TEST_P above, but their two-way choices between SQLite
// and PostgreSQL would need another branch.
INSTANTIATE_TEST_SUITE_P(Databases, BoardStoreTest,
                         ::testing::Values(Database::sqlite, Database::postgres), databaseName);

TEST(BoardStore, TheSqliteFileAndItsJournalAreTheOwnersAloneWhateverTheUmask) {
  test_support::TempFolder folder;
  const std::string path = (folder.path() / "board.sqlite").string();
  // With a umask of 0 nothing is taken off the mode a file is created with, so 0600 must come from
  // the board's side. The umask belongs to the whole process, hence the restoring at the end.
  const mode_t before = umask(0);
  {
    // The files are examined while the board is open, since SQLite normally deletes -wal and -shm
    // when the last connection closes.
    RunningBoard board(host::board::openSqlite(path));
    ASSERT_EQ(submit(board.port(), "Ann", quitGame(2'600'000)).status, 200);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      struct stat status {};
      ASSERT_EQ(stat((path + suffix).c_str(), &status), 0) << suffix;
      EXPECT_EQ(status.st_mode & 0777, 0600u) << path << suffix;
    }
  }
  umask(before);
}

// PostgreSQL stopped under a running board: the health check and submissions are answered 503
// (not held), and today's boards are still read from the last answer.
TEST(BoardStore, AStoppedPostgresIsAnswered503WhileTodaysBoardsAreStillRead) {
  PostgresServer postgres;
  if (const std::string why = postgres.start(); !why.empty()) GTEST_SKIP() << why;
  // The board gets a function that opens connections, not a single connection. The server is
  // declared before it and so outlives it.
  RunningBoard board(
      [&] { return host::board::openPostgres(postgres.connection(), {.connectSeconds = 2}); }, 4);
  ASSERT_EQ(submit(board.port(), "Ann", quitGame(2'700'000)).status, 200);
  EXPECT_EQ(request(board.port(), "GET", "/api/health").status, 200);
  // This read comes before the stop on purpose: its one entry is what the loop expects to be
  // served without a database.
  ASSERT_EQ(request(board.port(), "GET", "/api/boards").body["open"].size(), 1u);

  postgres.stop();
  for (int i = 0; i < 3; ++i) {
    const Answer health = request(board.port(), "GET", "/api/health");
    EXPECT_EQ(health.status, 503) << health.text;
    EXPECT_EQ(health.body["error"], "unavailable");
    const Answer boards = request(board.port(), "GET", "/api/boards");
    EXPECT_EQ(boards.status, 200) << boards.text;
    EXPECT_EQ(boards.body["open"].size(), 1u);
    // The number changes each round, so that a refusal is not put down to a repeated game.
    const Answer refused = submit(board.port(), "Bob", quitGame(2'800'000 + i));
    EXPECT_EQ(refused.status, 503) << refused.text;
  }
}

}  // namespace

namespace {

// A replay is named by the first half of its text's SHA-256, in lowercase hexadecimal.
TEST(BoardStore, AReplayIsNamedByTheFirstHalfOfItsSha256) {
  // SHA-256 gives 64 hexadecimal digits and the name keeps the first 32, or 128 bits. Stored
  // entries carry these names, so another rule would no longer match them to their replays.
  EXPECT_EQ(host::board::replayId("abc"), "ba7816bf8f01cfea414140de5dae2223");
  EXPECT_EQ(host::board::replayId(""), "e3b0c44298fc1c149afbf4c8996fb924");
}

}  // namespace
