// Keeping the recording aside when its path fails at the end.
#include "host/desktop/recording_file.h"

#include <cstdlib>
#include <system_error>

#include "host/desktop/free_name.h"

namespace host::desktop {

namespace fs = std::filesystem;

std::optional<fs::path> keptRecordingsFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative or empty XDG_STATE_HOME is passed over in favour of HOME, so it cannot make the
  // folder depend on the working directory.
  if (state != nullptr && *state == '/') return fs::path(state) / "intercept-shield";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return fs::path(home) / ".local" / "state" / "intercept-shield";
}

RecordingWritten writeRecording(const replay::Replay& replay, common::OutputFile& file,
                                const std::tm& localTime) {
  const std::string text = replay::formatReplay(replay);
  try {
    file.write(text);
    file.commit();
    return {};
  } catch (const common::OutputFileError& error) {
    // The first reason is saved at once: it is returned beside keptAt when the second place works,
    // and otherwise heads the message of the error thrown below.
    RecordingWritten written{std::nullopt, error.what()};
    const auto folder = keptRecordingsFolder();
    if (!folder) throw common::OutputFileError(written.failure + ", and HOME is not set");
    char name[64];
    std::strftime(name, sizeof name, "run-%Y-%m-%d-%H%M%S", &localTime);
    std::error_code created;
    // The error code is not examined: if the folder is still missing, keepAsNewFile throws, and
    // its reason is joined to the first.
    fs::create_directories(*folder, created);
    try {
      written.keptAt = keepAsNewFile(*folder, std::string(name) + ".replay", text);
    } catch (const common::OutputFileError& keptError) {
      throw common::OutputFileError(written.failure + ", nor " + keptError.what());
    }
    return written;
  }
}

}  // namespace host::desktop
