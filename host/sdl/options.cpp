// --fullscreen, --volume PERCENT, --mute, --record FILE, --replay FILE, --help and --version.
#include "host/sdl/options.h"

#include <charconv>

namespace host::sdl {

namespace {

constexpr int kMaxVolumePercent = 100;

bool parsePercent(std::string_view text, int& percent) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  if (value < 0 || value > kMaxVolumePercent) return false;
  percent = value;
  return true;
}

// "--name VALUE" or "--name=VALUE" at `i`: the value, moving `i` past it; nothing for another
// argument; an empty value when VALUE is missing.
std::optional<std::string_view> valueOf(std::string_view name,
                                        std::span<const std::string_view> arguments,
                                        std::size_t& i) {
  const std::string_view argument = arguments[i];
  if (argument == name) {
    if (i + 1 == arguments.size()) return std::string_view{};
    return arguments[++i];
  }
  if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
    return argument.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

std::variant<Options, OptionsError> parseOptions(std::span<const std::string_view> arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--fullscreen") {
      options.fullScreen = true;
    } else if (argument == "--mute") {
      options.muted = true;
    } else if (argument == "--help" || argument == "-h") {
      options.action = Options::Action::showHelp;
    } else if (argument == "--version") {
      options.action = Options::Action::showVersion;
    } else if (argument == "--volume" || argument.starts_with("--volume=")) {
      std::string_view value;
      std::string_view typed;  // what to quote back in an error
      if (argument == "--volume") {
        if (i + 1 == arguments.size()) return OptionsError{"--volume needs a percentage (0-100)"};
        value = typed = arguments[++i];
      } else {
        value = argument.substr(std::string_view("--volume=").size());
        typed = argument;
      }
      if (!parsePercent(value, options.volumePercent)) {
        return OptionsError{"bad volume '" + std::string(typed) + "': give 0 to 100"};
      }
    } else if (const auto file = valueOf("--record", arguments, i)) {
      if (file->empty()) return OptionsError{"--record needs a file to write the replay to"};
      options.recordPath = std::string(*file);
    } else if (const auto replayFile = valueOf("--replay", arguments, i)) {
      if (replayFile->empty()) return OptionsError{"--replay needs a replay file"};
      options.replayPath = std::string(*replayFile);
    } else {
      return OptionsError{"unknown argument '" + std::string(argument) + "'"};
    }
  }
  return options;
}

std::string usageText(std::string_view programName) {
  std::string text = "Usage: ";
  text += programName;
  text +=
      " [--fullscreen] [--volume PERCENT] [--mute] [--record FILE] [--replay FILE]\n"
      "Defend the country from the missiles: arrow keys move the cursor, F1 fires, Q quits.\n"
      "\n"
      "  --fullscreen       start in full screen (Alt+Enter toggles it at any time)\n"
      "  --volume PERCENT   loudness of the speaker, 0 to 100 (default 100)\n"
      "  --mute             no sound\n"
      "  --record FILE      write a replay of the session to FILE when it ends (game over and No,\n"
      "                     window closed, or interrupted); intercept-shield-sim --replay FILE\n"
      "                     plays it again exactly\n"
      "  --replay FILE      play the session recorded in FILE at the game's pace, from its time\n"
      "                     of day, and exit when it ends; the game's keys are ignored\n"
      "  --help             show this text and exit\n"
      "  --version          show the version and exit\n";
  return text;
}

}  // namespace host::sdl
