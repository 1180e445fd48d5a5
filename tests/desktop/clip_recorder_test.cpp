// F12 in the window makes its clip through the video program: from one press to the next, in the
// videos folder, and nothing else left behind, whatever ends the encoder or the window.
#include "host/desktop/clip_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "host/common/unfinished_file.h"
#include "host/common/video_request.h"
#include "host/headless/key_script.h"
#include "host/headless/simulation.h"
#include "tests/support/temp_folder.h"
#include "tests/video/decoded_video.h"

namespace {

namespace fs = std::filesystem;
using services::kNsPerSecond;

// Sets an environment variable for the scope, and puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A home of its own, with its videos folder in Clips and its temporary folder the home itself.
class ClipRecorderTest : public ::testing::Test {
 protected:
  ClipRecorderTest()
      : home_("HOME", dir_),
        config_("XDG_CONFIG_HOME", dir_ / "config"),
        temporary_("TMPDIR", dir_) {
    fs::create_directories(dir_ / "config");
    std::ofstream(dir_ / "config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Clips\"\n";
  }

  static host::replay::Replay recorded(services::EmulatedNs endNs) {
    host::replay::Replay soFar;
    soFar.start.startHundredths = host::headless::kNoonHundredths;
    soFar.keys = std::get<std::vector<host::common::KeyEvent>>(
        host::headless::parseKeyScript("1.0:space 1.5:space 2.5:f1"));
    soFar.endNs = endNs;
    return soFar;
  }
  static std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.insert(entry.path().filename());
    return found;
  }
  // The first name in the videos folder that holds `part`, once one does (within a minute).
  std::string awaitClipNamed(const std::string& part) const {
    for (int i = 0; i < 6000; ++i) {
      for (const std::string& name : names(dir_ / "Clips"))
        if (name.find(part) != std::string::npos) return name;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  const fs::path encoder_ = fs::path(CIS_BINARY_DIR) / "intercept-shield-video";
  test_support::TempFolder folder_{"cis-clip"};
  const fs::path dir_ = folder_.path();
  ScopedVariable home_;
  ScopedVariable config_;
  ScopedVariable temporary_;
};

TEST_F(ClipRecorderTest, TheClipRunsFromOnePressToTheNextAndLandsInTheVideosFolder) {
  {
    host::desktop::ClipRecorder clips(encoder_);
    EXPECT_FALSE(clips.recording());
    clips.start(kNsPerSecond + kNsPerSecond / 4);
    EXPECT_TRUE(clips.recording());
    clips.stop(recorded(3 * kNsPerSecond));
    EXPECT_FALSE(clips.recording());
  }  // waits for the clip

  const std::set<std::string> made = names(dir_ / "Clips");
  ASSERT_EQ(made.size(), 1u);
  const fs::path clipPath = dir_ / "Clips" / *made.begin();
  EXPECT_EQ(clipPath.extension(), ".webm");
  const cis_test::Decoded clip = cis_test::decode(clipPath, {});
  EXPECT_EQ(clip.width, 960);
  EXPECT_EQ(clip.height, 720);
  EXPECT_EQ(clip.frames, host::common::firstFrameAtOrAfter(3 * kNsPerSecond) -
                             host::common::firstFrameAtOrAfter(kNsPerSecond + kNsPerSecond / 4));
  EXPECT_EQ(clip.audioCodec, "opus");
  // The run's replay never touched the disk.
  EXPECT_EQ(names(dir_), (std::set<std::string>{"Clips", "config"}));
}

// Two windows stopping their clips in the same second pick one name: each clip is kept whole, the
// later under the next free name, and a file there before is left alone.
TEST_F(ClipRecorderTest, ClipsOfTwoWindowsInTheSameSecondAreBothKept) {
  const std::time_t sameSecond = 1'798'000'000;
  std::tm local{};
  localtime_r(&sameSecond, &local);
  const std::string name = host::desktop::videoName(local);
  fs::create_directories(dir_ / "Clips");
  std::ofstream(dir_ / "Clips" / name) << "there before";
  const auto atThatSecond = [sameSecond] { return sameSecond; };
  {
    host::desktop::ClipRecorder first(encoder_, atThatSecond);
    host::desktop::ClipRecorder second(encoder_, atThatSecond);
    first.start(0);
    second.start(kNsPerSecond);
    first.stop(recorded(3 * kNsPerSecond));
    second.stop(recorded(3 * kNsPerSecond));
  }  // waits for both clips
  const fs::path plain = dir_ / "Clips" / name;
  const std::string stem = plain.stem().string();
  EXPECT_EQ(names(dir_ / "Clips"),
            (std::set<std::string>{name, stem + "-2.webm", stem + "-3.webm"}));
  std::ifstream before(plain);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "there before");
  // The clip of three seconds and the one of two, whichever finished first.
  std::multiset<std::int64_t> frames;
  for (const std::string& numbered : {stem + "-2.webm", stem + "-3.webm"})
    frames.insert(cis_test::decode(dir_ / "Clips" / numbered, {}).frames);
  const auto framesTo = [](services::EmulatedNs ns) {
    return host::common::firstFrameAtOrAfter(ns);
  };
  EXPECT_EQ(frames,
            (std::multiset<std::int64_t>{framesTo(3 * kNsPerSecond),
                                         framesTo(3 * kNsPerSecond) - framesTo(kNsPerSecond)}));
}

TEST_F(ClipRecorderTest, AClipWhoseEncoderIsEndedLeavesNothingInTheVideosFolder) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's runtime defers a signal from another process to a point of its own and
  // can leave the handler's re-raised signal blocked there for good: the encoder then removes
  // its file but never ends, and this test would wait for it. The other builds test it.
  GTEST_SKIP() << "an ending signal sent to a ThreadSanitizer build is not delivered reliably";
#endif
  {
    host::desktop::ClipRecorder clips(encoder_);
    clips.start(0);
    clips.stop(recorded(600 * kNsPerSecond));  // ten minutes: long under way
    const std::string unfinished = awaitClipNamed(".intercept-shield-unfinished-");
    ASSERT_FALSE(unfinished.empty()) << "the encoder never started";
    const auto encoder = host::common::unfinishedFileWriter(unfinished);
    ASSERT_TRUE(encoder.has_value()) << unfinished;
    ::kill(*encoder, SIGTERM);
  }  // waits for the encoder to end
  EXPECT_EQ(names(dir_ / "Clips"), std::set<std::string>{});
  EXPECT_EQ(names(dir_), (std::set<std::string>{"Clips", "config"}));
}

TEST_F(ClipRecorderTest, AWindowKilledWhileItsClipIsMadeLeavesNothingBehindAndTheClipComes) {
  const pid_t window = ::fork();
  ASSERT_GE(window, 0);
  if (window == 0) {
    host::desktop::ClipRecorder clips(encoder_);
    clips.start(0);
    clips.stop(recorded(8 * kNsPerSecond));
    ::pause();  // killed here, while the clip is made
    ::_exit(1);
  }
  const std::string unfinished = awaitClipNamed(".intercept-shield-unfinished-");
  ::kill(window, SIGKILL);
  ::waitpid(window, nullptr, 0);
  ASSERT_FALSE(unfinished.empty()) << "the encoder never started";
  EXPECT_EQ(names(dir_), (std::set<std::string>{"Clips", "config"}))
      << "nothing of the run in the temporary folder";
  // The encoder outlives the window and finishes the clip the player asked for.
  std::string finished;
  for (int i = 0; i < 6000 && finished.empty(); ++i) {
    for (const std::string& name : names(dir_ / "Clips"))
      if (name.ends_with(".webm")) finished = name;
    if (finished.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(finished.empty()) << "no clip made";
  EXPECT_EQ(names(dir_ / "Clips"), std::set<std::string>{finished});
}

}  // namespace
