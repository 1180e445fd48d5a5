#include "host/sdl/run_files.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <variant>

#include "host/common/challenge.h"
#include "host/common/quoted.h"
#include "host/common/same_file.h"
#include "host/desktop/board_submission.h"
#include "host/desktop/recording_file.h"

namespace host::sdl {

std::tm localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::optional<int> prepareRun(const Options& options, GameThread::Run& run,
                              std::optional<common::OutputFile>& record) {
  // A replay shown and sent goes to the board as it was read: the run is not recorded anew.
  run.record = options.recordPath.has_value() ||
               (options.submitUrl.has_value() && !options.replayPath.has_value());
  // The recording must never replace the replay it is made from (the runner refuses the same).
  if (options.recordPath && options.replayPath &&
      common::sameFile(*options.recordPath, *options.replayPath)) {
    std::fprintf(stderr, "intercept-shield: %s\n",
                 common::cannotWrite(*options.recordPath, "'--replay' reads it").c_str());
    return kExitBadCommandLine;
  }
  if (options.challengeFromBoard) {
    // Asked first: without the board's value there is no game to play, nor a file to make.
    const desktop::BoardChallenge asked = desktop::fetchBoardChallenge(*options.submitUrl);
    if (const auto* error = std::get_if<std::string>(&asked)) {
      std::fprintf(stderr, "intercept-shield: %s\n", common::printable(*error).c_str());
      return kExitNoBoard;
    }
    run.start.challenge = std::get<common::Challenge>(asked);
  }
  if (options.recordPath) {
    // Found now, not when the run is over and the whole recording would be lost; a pipe is
    // opened now, and refused if no one reads it rather than waited on.
    try {
      record.emplace(*options.recordPath);
    } catch (const common::OutputFileError& error) {
      std::fprintf(stderr, "intercept-shield: %s\n", common::printable(error.what()).c_str());
      return kExitBadCommandLine;
    }
  }
  if (options.replayPath) {
    auto read = replay::readReplayFile(*options.replayPath);
    if (const auto* error = std::get_if<replay::ReplayError>(&read)) {
      std::fprintf(stderr, "intercept-shield: %s\n", common::printable(error->message).c_str());
      return kExitBadCommandLine;
    }
    run.replay = std::get<replay::Replay>(std::move(read));
    run.start = run.replay->start;
  } else {
    run.start.startHundredths = localHundredthsSinceMidnight();
    if (options.challenge) run.start.challenge = common::practiceChallenge(*options.challenge);
  }
  return std::nullopt;
}

int keepRecording(const std::optional<replay::Replay>& recording, int exitCode,
                  std::optional<common::OutputFile>& record) {
  if (!record) return exitCode;
  if (!recording) {
    std::fputs("intercept-shield: no replay written: the run ended on an error\n", stderr);
    return exitCode;
  }
  try {
    const desktop::RecordingWritten written =
        desktop::writeRecording(*recording, *record, localTimeNow());
    if (!written.keptAt) return exitCode;
    std::fprintf(stderr, "intercept-shield: %s; the recording is kept in %s\n",
                 common::printable(written.failure).c_str(),
                 common::printable(written.keptAt->string()).c_str());
  } catch (const std::exception& writeError) {  // a file's fault, or any other
    std::fprintf(stderr, "intercept-shield: the recording is lost: %s\n",
                 common::printable(writeError.what()).c_str());
  }
  return std::max(exitCode, 1);
}

}  // namespace host::sdl
