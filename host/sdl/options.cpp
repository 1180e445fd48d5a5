// --fullscreen, --volume PERCENT, --mute, --help and --version.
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
      " [--fullscreen] [--volume PERCENT] [--mute]\n"
      "Defend the country from the missiles: arrow keys move the cursor, F1 fires, Q quits.\n"
      "\n"
      "  --fullscreen       start in full screen (Alt+Enter toggles it at any time)\n"
      "  --volume PERCENT   loudness of the speaker, 0 to 100 (default 100)\n"
      "  --mute             no sound\n"
      "  --help             show this text and exit\n"
      "  --version          show the version and exit\n";
  return text;
}

}  // namespace host::sdl
