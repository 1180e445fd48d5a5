// --fullscreen, --volume PERCENT, --mute, --record FILE, --replay FILE, --challenge DAY,
// --submit URL, --name NAME, --help and --version.
#include "host/sdl/options.h"

#include <string>
#include <utility>

#include "host/cli/board_inputs.h"
#include "host/cli/command_line.h"
#include "host/common/quoted.h"

namespace host::sdl {

namespace {

// The help text, the range check and the error message share this bound, so they cannot disagree.
constexpr int kMaxVolumePercent = 100;

// One place for the options: the parser and --help both come from it, the typed ones read into
// `into`, whose values before the parse are the defaults shown.
cli::CommandLine windowCommandLine(std::string_view programName, Options& into) {
  cli::CommandLine line(
      std::string(programName),
      "Defend the country from the missiles: arrow keys move the cursor, F1 fires, Q quits.",
      "In the window, Alt+Enter toggles full screen, Print Screen saves the picture to the\n"
      "pictures folder, and F12 starts and stops recording a video to the videos folder.");
  // parseOptions looks these options up by the same spelling, so a name changed here must change
  // there too.
  line.addFlag("--fullscreen", "start in full screen (Alt+Enter toggles it at any time)");
  line.addTyped(
      "--volume", "PERCENT", "loudness of the speaker, 0 to " + std::to_string(kMaxVolumePercent),
      into.volumePercent, cli::wholeNumberFrom(0, kMaxVolumePercent, [](const std::string& word) {
        return "bad volume " + common::quoted(word) + ": give 0 to " +
               std::to_string(kMaxVolumePercent);
      }));
  line.addFlag("--mute", "no sound");
  line.addValue("--record", "FILE", "write a replay of the run to FILE when it ends");
  line.addValue("--replay", "FILE", "play the run recorded in FILE, then exit");
  line.addValue("--challenge", "DAY",
                "play the day's challenge (YYYY-MM-DD, or today in UTC): every player of that day "
                "meets the same first missiles; with --submit, today's as the board drew it");
  line.addValue("--submit", "URL",
                "send the run's replay to the score board at URL when it ends (with "
                "--replay: the replay shown)");
  line.addValue("--name", "NAME", "the player's name on the board (with --submit)");
  line.addFlag("--version", "show the version and exit");
  return line;
}

}  // namespace

// Parses first, then checks the options against each other, returning the first error found. The
// volume is already in `options` after the parse; the rest is copied from `line` below.
std::variant<Options, OptionsError> parseOptions(std::span<const std::string_view> arguments) {
  Options options;
  cli::CommandLine line = windowCommandLine("intercept-shield", options);
  // A malformed command line is reported even when --help or --version is on it.
  if (auto error = line.parse(arguments)) return *error;
  // Help wins over --version, and both return before the checks below, so --version with a lone
  // --name still shows the version.
  if (line.helpAsked()) {
    options.action = Options::Action::showHelp;
    return options;
  }
  if (line.given("--version")) {
    options.action = Options::Action::showVersion;
    return options;
  }
  options.fullScreen = line.given("--fullscreen");
  options.muted = line.given("--mute");
  options.recordPath = line.value("--record");
  options.replayPath = line.value("--replay");
  if (const auto day = line.value("--challenge")) {
    // "today" becomes a fixed UTC day here, at the time of parsing.
    options.challenge = *day == "today" ? common::utcDayOf(std::chrono::system_clock::now())
                                        : common::parseChallengeDay(*day);
    if (!options.challenge)
      return OptionsError{"bad challenge day " + common::quoted(*day) +
                          ": give YYYY-MM-DD or today"};
    // Comes after the day is parsed, so a bad day is reported first even when --replay is given as
    // well.
    if (options.replayPath)
      return OptionsError{"--challenge plays a new game; a replay plays as it was recorded"};
  }
  options.submitUrl = line.value("--submit");
  options.playerName = line.value("--name");
  if (options.challenge && options.submitUrl) {
    // A board ranks only its own value of its own day, which it serves from that day's start.
    if (line.value("--challenge") != "today")
      return OptionsError{
          "--submit plays the board's challenge of its day: give --challenge today"};
    // From here on only the flag speaks for the challenge; at most one of the two is ever set.
    options.challenge.reset();
    options.challengeFromBoard = true;
  }
  if (options.submitUrl) {
    // The address is checked before the name, so with both wrong the user hears of the address
    // first.
    if (auto why = cli::whyNotABoardAddress(*options.submitUrl))
      return OptionsError{std::move(*why)};
    // Must precede the check below, which dereferences the name.
    if (!options.playerName) return OptionsError{"--submit needs --name: the name on the board"};
    // Refused now, not after a whole game.
    if (auto why = cli::whyNotAPlayerName(*options.playerName))
      return OptionsError{std::move(*why)};
  } else if (options.playerName) {
    // A name without a board would go nowhere, so it is an error rather than silently ignored.
    return OptionsError{"--name goes with --submit"};
  }
  return options;
}

// Builds the command line over fresh Options, so the defaults shown are the built-in ones and
// never values from a parse.
std::string usageText(std::string_view programName) {
  Options defaults;
  return windowCommandLine(programName, defaults).usage();
}

}  // namespace host::sdl
