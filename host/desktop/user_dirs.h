// The user's folders as xdg-user-dir finds them: pictures for screenshots, videos for clips.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace host::desktop {

// The folder that `key` ("XDG_PICTURES_DIR") names in the text of a user-dirs.dirs file, $HOME
// expanded: none when the file does not name it, or names it neither absolutely nor under $HOME.
// The last one counts.
std::optional<std::filesystem::path> userDirFromUserDirs(std::string_view userDirs,
                                                         std::string_view key,
                                                         const std::filesystem::path& home);

// `key` from user-dirs.dirs in $XDG_CONFIG_HOME (else ~/.config), else ~/`fallback`. None
// without a home.
std::optional<std::filesystem::path> userFolder(std::string_view key, std::string_view fallback);

}  // namespace host::desktop
