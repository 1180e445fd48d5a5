// Screenshots: the window's resampling at 933 x 700, the pictures folder, the name.
#include "host/desktop/screenshot.h"

#include <ctime>

#include "host/common/frame_conversion.h"
#include "host/desktop/free_name.h"
#include "host/desktop/user_dirs.h"
#include "host/png/png_writer.h"

namespace host::desktop {

namespace fs = std::filesystem;

// Makes a PNG file out of one frame: the frame is scaled to packed 32-bit pixels, cut down to RGB
// bytes, encoded, and stored under a name built from the local time. saveScreenshot runs that
// chain on the folder and time its caller gives, and picturesFolder can supply the folder. Red
// sits in bits 16 to 23 of a pixel, green in 8 to 15 and blue in the lowest byte, so 0x00AA5500
// goes out as AA 55 00.
std::vector<std::uint8_t> screenshotRgb(const common::Frame& frame) {
  common::PictureScaler scaler(kScreenshotWidth, kScreenshotHeight);
  std::vector<std::uint32_t> picture(std::size_t{kScreenshotWidth} * kScreenshotHeight);
  scaler.writeRows(scaler.update(frame.pixels, frame.palette), picture.data(), kScreenshotWidth);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(picture.size() * 3);
  for (const std::uint32_t pixel : picture) {
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<std::uint8_t>(pixel));
  }
  return rgb;
}

std::optional<fs::path> picturesDirFromUserDirs(std::string_view userDirs, const fs::path& home) {
  return userDirFromUserDirs(userDirs, "XDG_PICTURES_DIR", home);
}

std::optional<fs::path> picturesFolder() {
  return userFolder("XDG_PICTURES_DIR", "Pictures");
}

std::string screenshotName(const std::tm& localTime) {
  // With a four-digit year the name takes 38 characters and a terminator, so strftime has room to
  // spare.
  char name[64];
  std::strftime(name, sizeof name, "intercept-shield-%Y-%m-%d-%H%M%S.png", &localTime);
  return name;
}

fs::path saveScreenshot(const common::Frame& frame, const fs::path& folder,
                        const std::tm& localTime) {
  // An existing folder is no error here.
  fs::create_directories(folder);
  const std::vector<std::uint8_t> png =
      png::rgbPngBytes(screenshotRgb(frame), kScreenshotWidth, kScreenshotHeight);
  // As every output: under its name only when complete, and never another's name.
  return keepAsNewFile(folder, screenshotName(localTime),
                       std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace host::desktop
