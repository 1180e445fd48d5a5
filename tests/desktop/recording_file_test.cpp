#include "host/desktop/recording_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/common/output_file.h"
#include "host/desktop/free_name.h"
#include "host/replay/replay_file.h"
#include "tests/support/temp_folder.h"

namespace host::desktop {
namespace {

namespace fs = std::filesystem;

std::string slurpFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class RecordingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "plain-file") << "x";
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr) savedState_ = state;
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
  }
  void TearDown() override {
    if (savedState_) {
      ::setenv("XDG_STATE_HOME", savedState_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
  }

  test_support::TempFolder folder_{"cis-recording"};
  fs::path dir_ = folder_.path();
  std::optional<std::string> savedState_;
};

// Paths that cannot take a replay, found when the run starts (as root, only the path's
// shape can stop a write).
TEST_F(RecordingFileTest, AnUnwritablePathIsFoundWithItsReasonAndLeavesNothing) {
  ASSERT_EQ(::mkfifo((dir_ / "unread-pipe").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    const char* reason;
  };
  const Case cases[] = {
      {dir_ / "missing-folder" / "run.replay", "No such file or directory"},
      {dir_ / "plain-file" / "run.replay", "Not a directory"},
      {dir_, "it is a folder"},
      // Opened without waiting: a pipe no one reads would hold the window back for good.
      {dir_ / "unread-pipe", "no program reads the pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      common::OutputFile refused(c.path.string());
      ADD_FAILURE() << "no error";
    } catch (const common::OutputFileError& error) {
      const std::string reason = error.what();
      EXPECT_NE(reason.find(c.path.string()), std::string::npos) << reason;
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "unread-pipe"));

  // A writable path is taken, and the check leaves neither a new file nor a changed one.
  {
    const common::OutputFile fresh((dir_ / "new.replay").string());
    const common::OutputFile existing((dir_ / "plain-file").string());
  }
  EXPECT_FALSE(fs::exists(dir_ / "new.replay"));
  EXPECT_EQ(fs::file_size(dir_ / "plain-file"), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(RecordingFileTest, ARecordingThatCannotGoWhereAskedIsKeptInTheStateFolder) {
  replay::Replay replay;
  replay.start.startHundredths = 4321;
  replay.endNs = 5'000'000'000;
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 6;

  common::OutputFile ok((dir_ / "ok.replay").string());
  const RecordingWritten asked = writeRecording(replay, ok, when);
  EXPECT_FALSE(asked.keptAt.has_value());
  EXPECT_TRUE(fs::exists(dir_ / "ok.replay"));

  // The folder removed under the run's feet: twice, so the second keeps its own name.
  const std::string gone = (dir_ / "gone" / "run.replay").string();
  fs::create_directories(dir_ / "gone");
  common::OutputFile firstFile(gone);
  common::OutputFile secondFile(gone);
  common::OutputFile thirdFile(gone);
  fs::remove_all(dir_ / "gone");
  const RecordingWritten first = writeRecording(replay, firstFile, when);
  const RecordingWritten second = writeRecording(replay, secondFile, when);
  ASSERT_TRUE(first.keptAt.has_value());
  ASSERT_TRUE(second.keptAt.has_value());
  EXPECT_NE(first.failure.find(gone), std::string::npos) << first.failure;
  EXPECT_EQ(*first.keptAt, dir_ / "state" / "intercept-shield" / "run-2026-12-24-040506.replay");
  EXPECT_NE(*second.keptAt, *first.keptAt);
  for (const fs::path& kept : {*first.keptAt, *second.keptAt}) {
    const auto read = replay::readReplayFile(kept.string());
    ASSERT_TRUE(std::holds_alternative<replay::Replay>(read)) << kept;
    EXPECT_EQ(std::get<replay::Replay>(read), replay);
  }

  // Nowhere to keep it either: an error that names both.
  ::setenv("XDG_STATE_HOME", (dir_ / "plain-file").c_str(), 1);
  try {
    writeRecording(replay, thirdFile, when);
    ADD_FAILURE() << "no error";
  } catch (const common::OutputFileError& error) {
    EXPECT_NE(std::string(error.what()).find(gone), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("plain-file"), std::string::npos) << error.what();
  }
}

// Files kept under the time of day (a recording, a screenshot) by several windows in the same
// second: each keeps its own, none replaces another's, and a name is taken at the moment of
// taking it, not when it was seen free.
TEST_F(RecordingFileTest, KeepersInTheSameSecondEachKeepTheirOwnFile) {
  const fs::path folder = dir_ / "kept";
  fs::create_directories(folder);
  const std::string name = "run-2026-12-24-040506.replay";
  std::ofstream(folder / name) << "there before";

  // Both found the same names free; the first to take one has it.
  common::OutputFile first = common::OutputFile::newFileBeside((folder / name).string());
  common::OutputFile second = common::OutputFile::newFileBeside((folder / name).string());
  first.write(std::string_view("first"));
  second.write(std::string_view("second"));
  const std::string free = (folder / "run-2026-12-24-040506-2.replay").string();
  EXPECT_FALSE(first.commitAsNew((folder / name).string()));
  EXPECT_TRUE(first.commitAsNew(free));
  EXPECT_FALSE(second.commitAsNew(free));
  EXPECT_TRUE(second.commitAsNew((folder / "run-2026-12-24-040506-3.replay").string()));

  // Windows as processes, let go at once.
  constexpr int kWindows = 6;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> windows;
  for (int i = 0; i < kWindows; ++i) {
    const pid_t window = ::fork();
    ASSERT_GE(window, 0);
    if (window == 0) {
      ::close(go[1]);
      char byte = 0;
      if (::read(go[0], &byte, 1) != 0) ::_exit(3);  // the end of the pipe lets all go
      try {
        keepAsNewFile(folder, name, "window " + std::to_string(i));
      } catch (const common::OutputFileError&) {
        ::_exit(4);
      }
      ::_exit(0);
    }
    windows.push_back(window);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t window : windows) {
    int status = 0;
    ::waitpid(window, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::multiset<std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents.insert(slurpFile(entry.path()));
  std::multiset<std::string> expected = {"there before", "first", "second"};
  for (int i = 0; i < kWindows; ++i)
    expected.insert("window " + std::to_string(i));
  EXPECT_EQ(contents, expected);
}

}  // namespace
}  // namespace host::desktop
