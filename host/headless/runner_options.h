// The headless runner's command line: the run it asks for and the files it wants written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/common/error.h"
#include "host/common/output_file.h"
#include "host/common/video_request.h"
#include "host/headless/simulation.h"

namespace host::headless {

// What --audio writes: the bare square wave, or the sound through the small speaker's filter as
// the window plays it (and videos carry it).
enum class AudioSound { raw, speaker };

struct RunnerOptions {
  SimulationOptions simulation;
  std::optional<std::string> screenPath;  // PNG
  std::optional<std::string> audioPath;   // WAV
  AudioSound audioSound = AudioSound::raw;
  std::optional<std::string> tonesPath;  // TSV
  std::optional<std::string> statePath;  // JSON
  std::optional<common::VideoRequest> video;
  std::optional<std::string> recordPath;  // a replay of this run, written when it stops
  std::optional<std::string> replayPath;  // play this recorded run instead of --time/--keys/--until
  bool verify = false;                    // with replayPath: compare the end with the recording
  // With replayPath: send the recorded run to this score board under playerName, and run
  // nothing.
  std::optional<std::string> submitUrl;
  std::optional<std::string> playerName;
  bool help = false;     // print the usage and run nothing
  bool version = false;  // print the version and run nothing
};

using RunnerOptionsError = common::Error;

// The runner's own name; the video program shares its options under another.
inline constexpr std::string_view kRunnerProgram = "intercept-shield-sim";

// The usage text that --help prints, headed by the program's name.
std::string runnerUsage(std::string_view program = kRunnerProgram);

// "HH:MM:SS.hh" to hundredths of a second since midnight; empty when malformed or out of range.
std::optional<std::uint32_t> parseTimeOfDay(std::string_view text);

// "WxH": a picture size of even sides up to kMaxVideoSide; empty when malformed.
std::optional<common::VideoSize> parseVideoSize(std::string_view text);

// The files a run writes, each checked before the run and written after it.
struct RunnerOutputs {
  std::optional<common::OutputFile> screen;
  std::optional<common::OutputFile> audio;
  std::optional<common::OutputFile> tones;
  std::optional<common::OutputFile> state;
  std::optional<common::OutputFile> record;
};

// Checks every output that `options` names, the video's path included, for a run that lasts
// up to options.simulation.untilNs: the outputs, or a message for each one that cannot be
// written, so that a long run is not made for files that would be refused at its end.
std::variant<RunnerOutputs, std::vector<std::string>> openRunnerOutputs(
    const RunnerOptions& options);

// The arguments after the program's name. Options take their value as the next argument or after
// '=' ("--until 60", "--until=60"); each may be given once.
std::variant<RunnerOptions, RunnerOptionsError> parseRunnerOptions(
    std::span<const std::string_view> arguments);

}  // namespace host::headless
