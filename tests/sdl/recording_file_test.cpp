/*
 * Tests where a recording ends up: the check made beforehand on a path, and the write itself with
 * its fallback. Each test works in a temporary folder of its own and points XDG_STATE_HOME inside
 * it, so the fallback copies land there and not in the user's state folder. The fixture's teardown
 * puts the variable back and deletes the folder.
 */
#include "host/sdl/recording_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "host/common/output_file.h"
#include "host/replay/replay_file.h"

namespace host::sdl {
namespace {

namespace fs = std::filesystem;

class RecordingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's folder.
    dir_ = fs::temp_directory_path() /
           ("cis-recording-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // One byte long; it serves as a parent that is no directory, as an existing writable file and
    // as an unusable state home.
    std::ofstream(dir_ / "plain-file") << "x";
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr) savedState_ = state;
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
  }
  void TearDown() override {
    // An empty optional means the variable was unset, which differs from set to an empty string.
    if (savedState_) {
      ::setenv("XDG_STATE_HOME", savedState_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::optional<std::string> savedState_;
};

// Paths that cannot take a replay (as root, only the path's shape can stop a write).
TEST_F(RecordingFileTest, AnUnwritablePathIsFoundWithItsReasonAndLeavesNothing) {
  struct Case {
    fs::path path;
    const char* reason;
  };
  const Case cases[] = {
      {dir_ / "missing-folder" / "session.replay", "No such file or directory"},
      {dir_ / "plain-file" / "session.replay", "Not a directory"},
      {dir_, "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto reason = whyUnwritable(c.path.string());
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(c.path.string()), std::string::npos) << *reason;
    EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
  }

  // A writable path is said so, and the check leaves neither a new file nor a changed one.
  EXPECT_EQ(whyUnwritable((dir_ / "new.replay").string()), std::nullopt);
  EXPECT_FALSE(fs::exists(dir_ / "new.replay"));
  EXPECT_EQ(whyUnwritable((dir_ / "plain-file").string()), std::nullopt);
  // Still the one byte from SetUp: opening it with truncation would have left 0.
  EXPECT_EQ(fs::file_size(dir_ / "plain-file"), 1u);
}

TEST_F(RecordingFileTest, ARecordingThatCannotGoWhereAskedIsKeptInTheStateFolder) {
  replay::Replay replay;
  replay.startHundredths = 4321;
  replay.endNs = 5'000'000'000;
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give 2026-12, as in the kept file's
  // name below.
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 6;

  const RecordingWritten asked = writeRecording(replay, (dir_ / "ok.replay").string(), when);
  EXPECT_FALSE(asked.keptAt.has_value());
  EXPECT_TRUE(fs::exists(dir_ / "ok.replay"));

  // The folder removed under the session's feet: twice, so the second keeps its own name.
  const std::string gone = (dir_ / "gone" / "session.replay").string();
  const RecordingWritten first = writeRecording(replay, gone, when);
  const RecordingWritten second = writeRecording(replay, gone, when);
  ASSERT_TRUE(first.keptAt.has_value());
  ASSERT_TRUE(second.keptAt.has_value());
  EXPECT_NE(first.failure.find(gone), std::string::npos) << first.failure;
  EXPECT_EQ(*first.keptAt,
            dir_ / "state" / "intercept-shield" / "session-2026-12-24-040506.replay");
  // Both writes pass the same `when`, so the time alone would give them one name.
  EXPECT_NE(*second.keptAt, *first.keptAt);
  for (const fs::path& kept : {*first.keptAt, *second.keptAt}) {
    const auto read = replay::readReplayFile(kept.string());
    ASSERT_TRUE(std::holds_alternative<replay::Replay>(read)) << kept;
    EXPECT_EQ(std::get<replay::Replay>(read), replay);
  }

  // Nowhere to keep it either: an error that names both.
  ::setenv("XDG_STATE_HOME", (dir_ / "plain-file").c_str(), 1);
  // The state home is now a regular file, so no folder can be made beneath it; TearDown restores
  // the variable.
  try {
    writeRecording(replay, gone, when);
    ADD_FAILURE() << "no error";
  } catch (const common::OutputFileError& error) {
    EXPECT_NE(std::string(error.what()).find(gone), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("plain-file"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace host::sdl
