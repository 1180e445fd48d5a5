// Print Screen's picture: its size and aspect, its rows and colours, where it goes, its name.
#include "host/desktop/screenshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace host::desktop {
namespace {

using namespace host::common;

namespace fs = std::filesystem;

std::tm someLocalTime() {
  std::tm time{};
  time.tm_year = 2024 - 1900;
  // Months count from 0 in std::tm, so 4 is May, and the name tests expect 05.
  time.tm_mon = 4;
  time.tm_mday = 7;
  time.tm_hour = 9;
  time.tm_min = 3;
  time.tm_sec = 5;
  return time;
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Zeroed, so a missing or short file fails the PNG check below instead of comparing stray bytes.
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  // PNG stores its numbers with the highest byte first: bytes 0, 0, 3, 165 give 3 * 256 + 165 =
  // 933.
  const auto big = [&](int at) {
    return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
  };
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 1), 3), "PNG");
  return {big(16), big(20)};
}

class ScreenshotTest : public ::testing::Test {
 protected:
  test_support::TempFolder folder_{"cis-shot"};
  // Initialised from folder_, so it must stay declared after it.
  fs::path dir_ = folder_.path();
};

TEST_F(ScreenshotTest, IsTheFourByThreePictureWithEveryRowShownTwice) {
  Frame frame;
  frame.serial = 1;
  // One row of white (attribute 15) and one column of blue (attribute 1) on black.
  for (int x = 0; x < services::kScreenWidth; ++x)
    frame.pixels[100 * services::kScreenWidth + x] = 15;
  for (int y = 0; y < services::kScreenHeight; ++y)
    frame.pixels[static_cast<std::size_t>(y * services::kScreenWidth + 320)] = 1;

  // Neither "made" nor "here" exists yet, so saving has to create the whole path.
  const fs::path path = saveScreenshot(frame, dir_ / "made" / "here", someLocalTime());
  const auto [width, height] = pngSize(path);
  EXPECT_EQ(height, 700);
  // 700 * 4 / 3 is 933.33, cut to whole pixels.
  EXPECT_EQ(width, 933);
  EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 1.0 / height);

  const std::vector<std::uint8_t> rgb = screenshotRgb(frame);
  const auto at = [&](int x, int y) {
    // Three bytes a pixel and 933 pixels a row, with no padding between rows.
    const std::size_t i = (static_cast<std::size_t>(y) * 933 + x) * 3;
    return std::array<int, 3>{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  // Source row 100 becomes picture rows 200 and 201; column 10 is well clear of the blue line.
  for (const int y : {200, 201})
    EXPECT_EQ(at(10, y), (std::array<int, 3>{255, 255, 255})) << y;
  // The rows next to the pair stay fully black, so nothing is blended vertically.
  for (const int y : {199, 202})
    EXPECT_EQ(at(10, y), (std::array<int, 3>{0, 0, 0})) << y;
  // One source column is 933 / 640 of a picture's column wide, wherever it is drawn: its light
  // adds up to that many pixels of full blue, and none of it strays far from x = 466.4-467.9.
  double blueLight = 0;
  for (int x = 0; x < 933; ++x) {
    // Picture row 50 is source row 25, away from the white row.
    const auto pixel = at(x, 50);
    EXPECT_EQ(pixel[0], 0);
    if (pixel[2] != 0) {
      EXPECT_NEAR(x, 467, 1);
    }
    // Full blue is 170, so a pixel the column only partly covers adds just its share; the total
    // should be about 1.458.
    blueLight += pixel[2] / 170.0;
  }
  EXPECT_NEAR(blueLight, 933.0 / 640.0, 0.02);
}

TEST_F(ScreenshotTest, TwoInOneSecondGetTwoNames) {
  Frame frame;
  const fs::path first = saveScreenshot(frame, dir_, someLocalTime());
  // The same second gives the same base name, so the second save must pick a new one and leave the
  // first file alone.
  const fs::path second = saveScreenshot(frame, dir_, someLocalTime());
  EXPECT_EQ(first.filename(), "intercept-shield-2024-05-07-090305.png");
  EXPECT_EQ(second.filename(), "intercept-shield-2024-05-07-090305-2.png");
  EXPECT_TRUE(fs::exists(first) && fs::exists(second));
}

TEST(PicturesFolder, ReadsUserDirsAsXdgUserDirDoes) {
  const fs::path home = "/home/ada";
  // Commented lines are skipped, the last assignment wins, $HOME is expanded, and a relative or
  // absent entry gives no folder.
  const std::pair<std::string, std::optional<fs::path>> table[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home / "Bilder"},
      {"# XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"/data/pics\"\n", "/data/pics"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", home / "B"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", home},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"relative/pics\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, folder] : table) {
    EXPECT_EQ(picturesDirFromUserDirs(text, home), folder) << text;
  }
}

TEST_F(ScreenshotTest, FindsThePicturesFolderFromTheEnvironment) {
  const char* savedHome = std::getenv("HOME");
  // Copied into a string because the setenv below may invalidate the pointer from getenv.
  const std::string home = savedHome ? savedHome : "";
  ::setenv("HOME", (dir_ / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  // No config folder exists yet, so this is the fallback. EXPECT, unlike ASSERT, lets the test run
  // on to put HOME back.
  EXPECT_EQ(picturesFolder(), dir_ / "home" / "Pictures");
  fs::create_directories(dir_ / "config");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next lookup.
  std::ofstream(dir_ / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(picturesFolder(), dir_ / "home" / "Bilder");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(picturesFolder(), dir_ / "home" / "Pictures") << "~/.config has no user-dirs.dirs";
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace host::desktop
