// Reads the headless runner's command line.
#include "host/headless/runner_options.h"

#include <algorithm>
#include <array>
#include <set>

#include "host/common/decimal_seconds.h"
#include "host/common/quoted.h"
#include "host/headless/key_script.h"

namespace host::headless {

namespace {

constexpr std::string_view kUsage =
    "usage: intercept-shield-sim [OPTION VALUE]...\n"
    "Runs the game on a virtual clock, with scripted key presses, and writes what it showed,\n"
    "played and held when the run stopped.\n"
    "\n"
    "  --time HH:MM:SS.hh   time of day when the program starts (default 12:00:00.00)\n"
    "  --keys SCRIPT        presses at emulated times: words TIME:KEY, TIME in seconds since the\n"
    "                       start (1, 1.5, 0.25; never decreasing), KEY one of a-z, A-Z, 0-9,\n"
    "                       space, enter, esc, f1-f10, up, down, left, right (keypad),\n"
    "                       grey-up, grey-down, grey-left, grey-right, pause\n"
    "  --until SECONDS      stop after that much emulated time (default 600)\n"
    "  --screen FILE.png    the screen when the run stops, 640 x 350 RGB\n"
    "  --audio FILE.wav     the speaker from start to stop, 48 kHz mono 16-bit\n"
    "  --tones FILE.tsv     every tone segment as playback took it\n"
    "  --state FILE.json    the game's variables and how the run stopped\n"
    "  --record FILE        a replay of this run: time of day, keys, end, final screen and state\n"
    "  --replay FILE        run a recorded session instead of --time, --keys and --until\n"
    "  --verify             with --replay: say whether the final screen and state are the\n"
    "                       recorded ones (\"replay matches\") or which differs\n"
    "  --help               this text\n"
    "  --version            the version of the program\n"
    "\n"
    "Exit status: 0 when the run reached --until or the program ended normally (with --verify:\n"
    "when the replay matches), 1 on a run-time error, a file that cannot be written or a replay\n"
    "that differs, 2 on a bad command line or key script or a replay file that cannot be read.\n";

// A fixed-width field of decimal digits.
std::optional<std::uint32_t> digits(std::string_view text) {
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

std::string_view runnerUsage() {
  return kUsage;
}

std::optional<std::uint32_t> parseTimeOfDay(std::string_view text) {
  // HH:MM:SS.hh
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  const auto hours = digits(text.substr(0, 2));
  const auto minutes = digits(text.substr(3, 2));
  const auto seconds = digits(text.substr(6, 2));
  const auto hundredths = digits(text.substr(9, 2));
  if (!hours || !minutes || !seconds || !hundredths) return std::nullopt;
  if (*hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;
  return ((*hours * 60 + *minutes) * 60 + *seconds) * 100 + *hundredths;
}

std::variant<RunnerOptions, RunnerOptionsError> parseRunnerOptions(
    std::span<const std::string_view> arguments) {
  RunnerOptions options;
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      continue;
    }
    if (argument == "--version") {
      options.version = true;
      continue;
    }
    if (argument == "--verify") {
      options.verify = true;
      continue;
    }
    if (!argument.starts_with("--")) {
      return RunnerOptionsError{"unexpected argument " + common::quoted(argument)};
    }
    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    static constexpr std::array<std::string_view, 9> kWithValue = {
        "--time",  "--keys",  "--until",  "--screen", "--audio",
        "--tones", "--state", "--record", "--replay"};
    if (std::find(kWithValue.begin(), kWithValue.end(), name) == kWithValue.end()) {
      return RunnerOptionsError{"unknown option " + common::quoted(name)};
    }
    if (!value) {
      if (i + 1 == arguments.size())
        return RunnerOptionsError{common::quoted(name) + " needs a value"};
      value = arguments[++i];
    }
    if (!seen.insert(name).second) return RunnerOptionsError{common::quoted(name) + " given twice"};

    if (name == "--time") {
      const auto hundredths = parseTimeOfDay(*value);
      if (!hundredths) {
        return RunnerOptionsError{"bad time of day " + common::quoted(*value) +
                                  " (want HH:MM:SS.hh)"};
      }
      options.simulation.startHundredths = *hundredths;
    } else if (name == "--keys") {
      auto keys = parseKeyScript(*value);
      if (auto* error = std::get_if<KeyScriptError>(&keys)) {
        return RunnerOptionsError{"key script: " + error->message};
      }
      options.simulation.keys = std::move(std::get<std::vector<common::KeyEvent>>(keys));
    } else if (name == "--until") {
      const auto untilNs = common::parseDecimalSeconds(*value);
      if (!untilNs)
        return RunnerOptionsError{"bad --until " + common::quoted(*value) + " (want seconds)"};
      options.simulation.untilNs = *untilNs;
    } else if (value->empty()) {
      return RunnerOptionsError{common::quoted(name) + " needs a file name"};
    } else if (name == "--screen") {
      options.screenPath = std::string(*value);
    } else if (name == "--audio") {
      options.audioPath = std::string(*value);
    } else if (name == "--tones") {
      options.tonesPath = std::string(*value);
    } else if (name == "--record") {
      options.recordPath = std::string(*value);
    } else if (name == "--replay") {
      options.replayPath = std::string(*value);
    } else {
      options.statePath = std::string(*value);
    }
  }
  if (options.replayPath) {
    for (const std::string_view taken : {"--time", "--keys", "--until", "--record"}) {
      if (seen.contains(taken)) {
        return RunnerOptionsError{common::quoted(taken) +
                                  " cannot go with '--replay', whose file " + "holds the session"};
      }
    }
  } else if (options.verify) {
    return RunnerOptionsError{"'--verify' needs '--replay FILE'"};
  }
  return options;
}

}  // namespace host::headless
