// F12 in the window makes its clip through the runner: from one press to the next, in the videos
// folder, and nothing else left behind.
#include "host/sdl/session_video.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "host/headless/key_script.h"
#include "host/headless/simulation.h"
#include "host/video/run_video.h"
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

TEST(SessionVideo, TheClipRunsFromOnePressToTheNextAndLandsInTheVideosFolder) {
  const fs::path dir = fs::temp_directory_path() / ("cis-clip-" + std::to_string(::getpid()));
  fs::create_directories(dir / "config");
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Clips\"\n";
  const ScopedVariable home("HOME", dir);
  const ScopedVariable config("XDG_CONFIG_HOME", dir / "config");
  const ScopedVariable temporary("TMPDIR", dir);

  host::replay::Replay soFar;
  soFar.startHundredths = host::headless::kNoonHundredths;
  soFar.keys = std::get<std::vector<host::common::KeyEvent>>(
      host::headless::parseKeyScript("1.0:space 1.5:space 2.5:f1"));
  soFar.endNs = 3 * kNsPerSecond;
  {
    host::sdl::SessionVideo clips(fs::path(CIS_BINARY_DIR) / "intercept-shield-sim");
    EXPECT_FALSE(clips.recording());
    clips.start(kNsPerSecond + kNsPerSecond / 4);
    EXPECT_TRUE(clips.recording());
    clips.stop(soFar);
    EXPECT_FALSE(clips.recording());
  }  // waits for the clip

  std::vector<fs::path> made;
  for (const auto& entry : fs::directory_iterator(dir / "Clips"))
    made.push_back(entry.path());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].extension(), ".webm");
  const cis_test::Decoded clip = cis_test::decode(made[0], {});
  EXPECT_EQ(clip.width, 960);
  EXPECT_EQ(clip.height, 720);
  EXPECT_EQ(clip.frames, host::video::firstFrameAtOrAfter(3 * kNsPerSecond) -
                             host::video::firstFrameAtOrAfter(kNsPerSecond + kNsPerSecond / 4));
  EXPECT_EQ(clip.audioCodec, "opus");
  // The session's replay went to a temporary file of its own, and is gone.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir))
    left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"Clips", "config"}));
  fs::remove_all(dir);
}

}  // namespace
