// The window host's command line. The game itself takes none: these only set up the window, the
// sound, and the recording or replay of a run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "host/common/challenge.h"
#include "host/common/error.h"

namespace host::sdl {

struct Options {
  enum class Action { play, showHelp, showVersion };
  Action action = Action::play;
  bool fullScreen = false;
  int volumePercent = 100;  // of the speaker's comfortable level
  bool muted = false;
  std::optional<std::string> recordPath;  // write the run's replay there at its end
  std::optional<std::string> replayPath;  // play the run recorded there
  // The day's challenge by the public rule (practice): the first game's seed reads that day's
  // time of day.
  std::optional<common::ChallengeDay> challenge;
  // --challenge today with --submit: the board's challenge of its day, asked for before the window
  // opens (challenge is then empty).
  bool challengeFromBoard = false;
  std::optional<std::string> submitUrl;   // send the run's replay to this score board
  std::optional<std::string> playerName;  // the name it goes by there
};

using OptionsError = common::Error;  // names the argument at fault

// `arguments` excludes the program's name.
std::variant<Options, OptionsError> parseOptions(std::span<const std::string_view> arguments);

std::string usageText(std::string_view programName);

}  // namespace host::sdl
