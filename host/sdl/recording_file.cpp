// Checking the replay's path at start, and keeping the recording aside when it fails at the end.
#include "host/sdl/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "host/common/output_file.h"
#include "host/sdl/free_name.h"

namespace host::sdl {

namespace fs = std::filesystem;

// Opening the path is itself the test, so a missing parent folder or a lack of permission is found
// and put into the message; nullopt means the open worked.
std::optional<std::string> whyUnwritable(const std::string& path) {
  struct stat before {};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) return "'" + path + "' is a folder";
  // Opened for writing as the end will open it, but neither truncated nor kept if it is new.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot write '" + path + "': " + std::strerror(errno);
  ::close(fd);
  // Only a path that stat did not find before the open is removed; a file that was there keeps its
  // contents, as the open passes no O_TRUNC.
  if (!existed) ::unlink(path.c_str());
  return std::nullopt;
}

std::optional<fs::path> keptRecordingsFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative or empty XDG_STATE_HOME is passed over for HOME; /var/state gives
  // /var/state/intercept-shield.
  if (state != nullptr && *state == '/') return fs::path(state) / "intercept-shield";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return fs::path(home) / ".local" / "state" / "intercept-shield";
}

// Returns without keptAt when the path took the recording, with keptAt and the first failure's
// text when it went aside, and throws an OutputFileError that starts with that text when neither
// worked.
RecordingWritten writeRecording(const replay::Replay& replay, const std::string& path,
                                const std::tm& localTime) {
  try {
    replay::writeReplayFile(replay, path);
    return {};
  } catch (const common::OutputFileError& error) {
    RecordingWritten written{std::nullopt, error.what()};
    const auto folder = keptRecordingsFolder();
    if (!folder) throw common::OutputFileError(written.failure + ", and HOME is not set");
    char name[64];
    std::strftime(name, sizeof name, "session-%Y-%m-%d-%H%M%S", &localTime);
    std::error_code created;
    // The error_code overload does not throw a filesystem_error here, which would lose the first
    // failure's text; the write below decides.
    fs::create_directories(*folder, created);
    const fs::path kept = firstFreePath(*folder, std::string(name) + ".replay");
    try {
      replay::writeReplayFile(replay, kept.string());
    } catch (const common::OutputFileError& keptError) {
      throw common::OutputFileError(written.failure + ", nor " + keptError.what());
    }
    written.keptAt = kept;
    return written;
  }
}

}  // namespace host::sdl
