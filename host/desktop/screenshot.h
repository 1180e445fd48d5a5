// Print Screen: the picture as the window shows it, saved as a PNG in the user's pictures folder.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/frame_mailbox.h"

namespace host::desktop {

// The saved picture: 4:3, with the 350 rows each shown twice.
inline constexpr int kScreenshotHeight = 2 * services::kScreenHeight;
inline constexpr int kScreenshotWidth = kScreenshotHeight * 4 / 3;  // 933

// Three bytes (R, G, B) a pixel, row by row: resampled as the window resamples the picture.
std::vector<std::uint8_t> screenshotRgb(const common::Frame& frame);

// XDG_PICTURES_DIR from the text of a user-dirs.dirs file, $HOME expanded: none when the file
// does not name it, or names it neither absolutely nor under $HOME. The last one counts.
std::optional<std::filesystem::path> picturesDirFromUserDirs(std::string_view userDirs,
                                                             const std::filesystem::path& home);

// As xdg-user-dir PICTURES finds it: user-dirs.dirs in $XDG_CONFIG_HOME (else ~/.config), else
// ~/Pictures. None without a home.
std::optional<std::filesystem::path> picturesFolder();

// "intercept-shield-2024-05-17-093015.png" for that local time.
std::string screenshotName(const std::tm& localTime);

// Creates `folder` if missing and writes the picture under a name for `localTime` that is not
// taken yet; returns its path. Throws host::common::OutputFileError or filesystem_error.
std::filesystem::path saveScreenshot(const common::Frame& frame,
                                     const std::filesystem::path& folder, const std::tm& localTime);

}  // namespace host::desktop
