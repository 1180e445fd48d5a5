// Where the run's replay goes: the path asked for, checked before the window opens, and a
// place to keep the recording when that path fails at the end after all.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "host/common/output_file.h"
#include "host/replay/replay_file.h"

namespace host::desktop {

// The folder for recordings that could not go where they were asked: $XDG_STATE_HOME (else
// ~/.local/state)/intercept-shield. None without a home.
std::optional<std::filesystem::path> keptRecordingsFolder();

// Writes the replay into `file` (opened, and so checked, when the run began); if that
// fails, into keptRecordingsFolder() under a name for `localTime`. Returns where it went when
// it was kept aside; throws OutputFileError when neither could be written, naming both reasons.
struct RecordingWritten {
  std::optional<std::filesystem::path> keptAt;  // set when `file` failed
  std::string failure;                          // why `file` failed
};
RecordingWritten writeRecording(const replay::Replay& replay, common::OutputFile& file,
                                const std::tm& localTime);

}  // namespace host::desktop
