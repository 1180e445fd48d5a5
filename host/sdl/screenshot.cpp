// Screenshots: the window's resampling at 933 x 700, the pictures folder, the name.
#include "host/sdl/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/common/frame_conversion.h"
#include "host/png/png_writer.h"

namespace host::sdl {

namespace fs = std::filesystem;

std::vector<std::uint8_t> screenshotRgb(const common::Frame& frame) {
  common::PictureScaler scaler(kScreenshotWidth, kScreenshotHeight);
  std::vector<std::uint32_t> picture(std::size_t{kScreenshotWidth} * kScreenshotHeight);
  // The stride is counted in pixels, not bytes, and equals the width because the rows are packed
  // without padding.
  scaler.writeRows(scaler.update(frame.pixels, frame.palette), picture.data(), kScreenshotWidth);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(picture.size() * 3);
  for (const std::uint32_t pixel : picture) {
    // Shifting takes the bytes out as red, green, blue on a machine of either byte order:
    // 0x00AA5500 gives AA, 55, 00.
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<std::uint8_t>(pixel));
  }
  return rgb;
}

// The last usable line wins; a line in another form, or with a relative or empty value, leaves the
// earlier result alone.
std::optional<fs::path> picturesDirFromUserDirs(std::string_view userDirs, const fs::path& home) {
  std::optional<fs::path> found;
  std::istringstream lines{std::string(userDirs)};
  for (std::string line; std::getline(lines, line);) {
    // XDG_PICTURES_DIR="$HOME/Pictures", or an absolute path in the quotes.
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    // The key is 18 characters with its opening quote. A line of just the key also ends with a
    // quote, and without the size test the length below, 18 - 18 - 1, would wrap around.
    if (!line.starts_with(kKey) || !line.ends_with('"') || line.size() < kKey.size() + 1) continue;
    const std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (value == "$HOME") {
      found = home;
    } else if (value.starts_with("$HOME/")) {
      // Drops the 6 characters of "$HOME/", slash included: joining a path that starts with a
      // slash would discard home.
      found = home / value.substr(6);
    } else if (value.starts_with('/')) {
      found = fs::path(value);
    }
  }
  return found;
}

// HOME is required even when XDG_CONFIG_HOME is absolute, since both "$HOME" in the file and the
// fallback need it. A file that is absent or names no usable folder leads to Pictures under HOME.
std::optional<fs::path> picturesFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const fs::path config = configHome != nullptr && *configHome == '/' ? fs::path(configHome)
                                                                      : fs::path(home) / ".config";
  std::ifstream in(config / "user-dirs.dirs");
  if (in) {
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (auto folder = picturesDirFromUserDirs(text, home)) return folder;
  }
  return fs::path(home) / "Pictures";
}

// The ending must stay four characters long, as saveScreenshot cuts it off to insert a number.
std::string screenshotName(const std::tm& localTime) {
  char name[64];
  std::strftime(name, sizeof name, "intercept-shield-%Y-%m-%d-%H%M%S.png", &localTime);
  return name;
}

fs::path saveScreenshot(const common::Frame& frame, const fs::path& folder,
                        const std::tm& localTime) {
  fs::create_directories(folder);
  const std::string name = screenshotName(localTime);
  fs::path path = folder / name;
  // Two in the same second: the second one gets "-2", and so on.
  for (int n = 2; fs::exists(path); ++n) {
    path = folder / (name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".png");
  }
  // Written aside and then renamed, so that no one ever finds half a picture under its name.
  const fs::path partial = folder / ("." + path.filename().string() + ".part");
  // The partial file lies in the same folder, so the rename stays within one file system and does
  // not fail as a move across two would.
  png::writeRgbPng(screenshotRgb(frame), kScreenshotWidth, kScreenshotHeight, partial.string());
  fs::rename(partial, path);
  return path;
}

}  // namespace host::sdl
