// Reads user-dirs.dirs as xdg-user-dir does, for the few keys the window needs.
#include "host/desktop/user_dirs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace host::desktop {

namespace fs = std::filesystem;

// Finds one of the user's folders: userFolder loads user-dirs.dirs and hands its text to
// userDirFromUserDirs, which goes through it line by line. A file that does not open, or that
// gives the key no usable value, leads to the fallback under the home folder. A line counts only
// with the key in its first column and the closing quote at its very end.
std::optional<fs::path> userDirFromUserDirs(std::string_view userDirs, std::string_view key,
                                            const fs::path& home) {
  std::optional<fs::path> found;
  const std::string prefix = std::string(key) + "=\"";
  std::istringstream lines{std::string(userDirs)};
  for (std::string line; std::getline(lines, line);) {
    // KEY="$HOME/Pictures", or an absolute path in the quotes.
    if (!line.starts_with(prefix) || !line.ends_with('"') || line.size() < prefix.size() + 1) {
      continue;
    }
    const std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value == "$HOME") {
      found = home;
    } else if (value.starts_with("$HOME/")) {
      // The slash is cut off too, since joining an absolute path would discard `home`.
      found = home / value.substr(6);
    } else if (value.starts_with('/')) {
      found = fs::path(value);
    }
  }
  return found;
}

std::optional<fs::path> userFolder(std::string_view key, std::string_view fallback) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, like an empty one.
  const fs::path config = configHome != nullptr && *configHome == '/' ? fs::path(configHome)
                                                                      : fs::path(home) / ".config";
  std::ifstream in(config / "user-dirs.dirs");
  if (in) {
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (auto folder = userDirFromUserDirs(text, key, home)) return folder;
  }
  return fs::path(home) / fallback;
}

}  // namespace host::desktop
