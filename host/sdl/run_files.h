// The run's files: the replay it plays read and the recording's path made sure of before the
// window opens, and the recording written (or kept aside) after it.
#pragma once

#include <ctime>
#include <optional>

#include "host/common/output_file.h"
#include "host/replay/replay_file.h"
#include "host/sdl/game_thread.h"
#include "host/sdl/options.h"

namespace host::sdl {

// A replay file that cannot be read or is damaged, or a recording's path that cannot be
// written: as for a bad command line.
inline constexpr int kExitBadCommandLine = 2;
inline constexpr int kExitNoWindow = 1;
inline constexpr int kExitNoBoard = 1;  // --challenge today: the board gave no challenge

// The time of day here, for naming the files the run saves.
std::tm localTimeNow();

// The run to play: a replay read from its file, or the time of day for a new game; and a
// recording's path that can be written. A status to exit with when not.
std::optional<int> prepareRun(const Options& options, GameThread::Run& run,
                              std::optional<common::OutputFile>& record);

// The run's replay where it was asked for, or kept aside where that fails after all.
int keepRecording(const std::optional<replay::Replay>& recording, int exitCode,
                  std::optional<common::OutputFile>& record);

}  // namespace host::sdl
