// Reads the headless runner's command line.
#include "host/headless/runner_options.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "host/cli/board_inputs.h"
#include "host/cli/command_line.h"
#include "host/common/challenge.h"
#include "host/common/decimal_seconds.h"
#include "host/common/quoted.h"
#include "host/common/run_end.h"
#include "host/common/same_file.h"
#include "host/common/whole_number.h"
#include "host/headless/key_script.h"
#include "host/headless/wav_writer.h"
#include "services/time_of_day.h"
#include "sound/sample_clock.h"

namespace host::headless {

namespace {

// The defaults as the usage shows them, from the options that a run takes when none is given.
std::string timeOfDayText(std::uint32_t hundredths) {
  char text[24];  // "HH:MM:SS.hh", with room for any hours the type holds
  // One hour is 360,000 hundredths and one minute 6,000. 4,529,678 gives 12 hours, 754 % 60 = 34
  // minutes, 45,296 % 60 = 56 seconds and 78 hundredths: "12:34:56.78". The hours are not wrapped
  // at 24.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hundredths / 360'000,
                hundredths / 6'000 % 60, hundredths / 100 % 60, hundredths % 100);
  return text;
}

// What the typed options read that RunnerOptions holds in another form, or only once checked
// against other options.
struct OptionWords {
  // Zero is also a valid time, so whether the option was given has to be asked of the command
  // line, not read from this value.
  std::uint32_t challengeTime = 0;
  // Starts as the text of the default size, so the help can show it and readVideo can parse it
  // when the option is absent.
  std::string videoSize = common::videoSizeText({});
  services::EmulatedNs videoFromNs = 0;
  // Means something only when the option was given; readVideo checks that before it reads this.
  services::EmulatedNs videoToNs = 0;
  std::string videoToWord;  // as given, for a message
};

// Seconds as parseDecimalSeconds reads them, up to the longest run, rewritten in nanoseconds.
// `given` keeps the word as it was written.
cli::WordCheck seconds(const std::string& name, std::string* given = nullptr) {
  // The name is captured by value because the check outlives this call. `given` is kept as a bare
  // pointer, so its string has to live until the command line has been parsed.
  return [name, given](std::string& word) -> std::optional<std::string> {
    // Saved first, since the word is overwritten below.
    if (given != nullptr) *given = word;
    const auto ns = common::parseDecimalSeconds(word);
    if (!ns) return "bad " + name + " " + common::quoted(word) + " (want seconds)";
    // What a replay of the run could not hold is refused before the run.
    if (*ns > common::kMaxRunNs) {
      return "bad " + name + " " + common::quoted(word) + ": the longest run is " +
             std::string(common::kMaxRunText);
    }
    // The typed field holds nanoseconds, so the word is replaced by what that field should read:
    // "1.5" becomes "1500000000".
    word = std::to_string(*ns);
    return std::nullopt;
  };
}

// One place for the options: the parser and --help both come from it, the typed ones read into
// `into` and `words`, whose values before the parse are the defaults shown. The runner and the
// video program take the same options, each under its own name.
cli::CommandLine runnerCommandLine(RunnerOptions& into, OptionWords& words,
                                   std::string_view program = kRunnerProgram) {
  // Parsing the returned line writes into `into` and `words`, so both must stay alive and in place
  // for as long as the line is used. The addValue and addFlag options have no field here:
  // parseRunnerOptions and its helpers fetch them by name, so a name changed here has to change
  // there as well.
  cli::CommandLine line(
      std::string(program),
      "Runs the game on a virtual clock, with scripted key presses, and writes what it showed,\n"
      "played and held when the run stopped.",
      "KEY is one of a-z, A-Z, 0-9, space, enter, esc, f1-f10, up, down, left, right (keypad),\n"
      "grey-up, grey-down, grey-left, grey-right, pause; TIME is in seconds since the start\n"
      "(1, 1.5, 0.25), never decreasing. A video ending in .webm is VP9 and Opus, .mp4 H.264 and\n"
      "AAC, .webp or .apng an animated picture without sound.\n"
      "\n"
      "Exit status: 0 when the run reached --until or the program ended normally (with --verify:\n"
      "when the replay matches; with --submit: when the board ranked the game), 1 on a run-time\n"
      "error, a file that could not be written at the end, a replay that differs, a game the\n"
      "board did not rank or standard output that could not be written, 2 on a bad command\n"
      "line or key script, a replay file that\n"
      "cannot be read, an output that cannot be written (checked before the run) or a video that\n"
      "this build cannot encode. Each file takes its name only when it is complete.");
  line.addTyped(
      "--time", "HH:MM:SS.hh", "time of day when the program starts",
      into.simulation.start.startHundredths,
      [](std::string& word) -> std::optional<std::string> {
        // The word is rewritten as a plain count of hundredths for the numeric field:
        // "00:01:00.00" becomes "6000". timeOfDayText goes the other way when the help shows the
        // default.
        const auto hundredths = parseTimeOfDay(word);
        if (!hundredths) return "bad time of day " + common::quoted(word) + " (want HH:MM:SS.hh)";
        word = std::to_string(*hundredths);
        return std::nullopt;
      },
      cli::CommandLine::Default::shown, timeOfDayText);
  line.addValue("--challenge", "DAY",
                "the day's challenge (YYYY-MM-DD, or today in UTC): the first game meets that "
                "day's missiles, whatever --time says (by the public rule: practice)");
  // The last hundredth before midnight. It is static so that the lambda below can use it without a
  // capture.
  static constexpr std::uint32_t lastHundredth = services::kHundredthsPerDay - 1;
  line.addTyped(
      "--challenge-time", "H",
      "with --challenge: the first game's seed reads H, hundredths of a second since "
      "midnight (0-" +
          std::to_string(lastHundredth) + "), the value a score board drew for the day",
      words.challengeTime,
      cli::wholeNumberFrom(std::uint32_t{0}, lastHundredth,
                           [](const std::string& word) {
                             return "bad --challenge-time " + common::quoted(word) +
                                    " (want hundredths of a second since midnight, 0 to " +
                                    std::to_string(lastHundredth) + ")";
                           }),
      cli::CommandLine::Default::unshown);
  // An empty script is a valid one: it runs the game without a key press.
  line.addValue("--keys", "SCRIPT", "presses at emulated times: words TIME:KEY",
                cli::CommandLine::EmptyValue::allowed);
  line.addValue("--keys-file", "FILE",
                "the key script in FILE (- for standard input), for scripts too long for --keys");
  // Kept in nanoseconds, but typed and shown in seconds. The limit is the one that parseKeyScript
  // sets for key times.
  line.addTyped("--until", "SECONDS",
                "stop after that much emulated time, at most " + std::string(common::kMaxRunText),
                into.simulation.untilNs, seconds("--until"), cli::CommandLine::Default::shown,
                common::decimalSecondsText);
  line.addValue("--screen", "FILE.png", "the screen when the run stops, 640 x 350 RGB");
  line.addValue("--audio", "FILE.wav",
                "the speaker from start to stop, 48 kHz mono 16-bit (see --audio-sound)");
  line.addChoice("--audio-sound",
                 "raw: the bare square wave; speaker: through the small\n"
                 "speaker's filter, as the window plays it and videos carry it",
                 into.audioSound, {{"raw", AudioSound::raw}, {"speaker", AudioSound::speaker}},
                 [](const std::string& word) {
                   return "bad --audio-sound " + common::quoted(word) + " (want raw or speaker)";
                 });
  line.addValue("--tones", "FILE.tsv", "every tone segment as playback took it");
  line.addValue("--state", "FILE.json", "the game's variables and how the run stopped");
  line.addValue(std::string(common::kVideoOption), "FILE",
                "the run as a video: 60 frames a second, with the sound as the window plays it");
  const std::string sizeOption(common::kVideoSizeOption);
  line.addTyped(sizeOption, "WxH", "the video's picture size, even sides", words.videoSize,
                [sizeOption](std::string& word) -> std::optional<std::string> {
                  // This only checks the word, which stays as text. readVideo parses it again and
                  // dereferences the result without a test, so both places must use the same
                  // function.
                  if (parseVideoSize(word)) return std::nullopt;
                  return "bad " + sizeOption + " " + common::quoted(word) +
                         " (want WxH, even sides up to " + std::to_string(common::kMaxVideoSide) +
                         ", e.g. 960x720)";
                });
  const std::string fromOption(common::kVideoFromOption);
  const std::string toOption(common::kVideoToOption);
  line.addTyped(fromOption, "SECONDS", "the video starts at that time of the run",
                words.videoFromNs, seconds(fromOption), cli::CommandLine::Default::unshown);
  // The word as typed is kept besides the number, because readVideo can find the end wrong only
  // once it also knows the start, and its message quotes what the user wrote.
  line.addTyped(toOption, "SECONDS", "the video ends at that time of the run", words.videoToNs,
                seconds(toOption, &words.videoToWord), cli::CommandLine::Default::unshown);
  line.addFlag(std::string(common::kVideoNewOption),
               "the video replaces no file: where FILE is taken, it takes the first free of\n"
               "FILE-2, FILE-3... before the ending, and says which on standard error");
  line.addValue("--record", "FILE",
                "a replay of this run: time of day, keys, end, screen, state, sound");
  line.addValue("--replay", "FILE", "play a recorded run instead of --time, --keys, --until");
  line.addFlag("--verify", "with --replay: say whether the end, screen, state and sound match");
  line.addValue("--submit", "URL",
                "with --replay and --name: send the recorded run (a recording kept when no\n"
                "board took it) to the score board at URL, and run nothing");
  line.addValue("--name", "NAME", "the player's name on the board (with --submit)");
  line.addFlag("--version", "show the version and exit");
  return line;
}

// One side of a picture in pixels: 960 passes and 961 is refused as odd. Zero is even, so it takes
// the lower limit of 2 to refuse it.
std::optional<int> videoSide(std::string_view text) {
  const auto value = common::parseWholeNumber<int>(text);
  // Even sides: the encoders keep colour at half the resolution.
  if (!value || *value < 2 || *value > common::kMaxVideoSide || *value % 2 != 0)
    return std::nullopt;
  return value;
}

// Fills options.video when --video is given and leaves it empty otherwise. It needs a parsed line,
// as the size and the times come from `words`.
std::optional<RunnerOptionsError> readVideo(const cli::CommandLine& line, const OptionWords& words,
                                            RunnerOptions& options) {
  const std::string videoOption(common::kVideoOption);
  const auto path = line.value(videoOption);
  if (!path) {
    // Without --video these options would have no effect, so the first one given is reported
    // instead of being dropped silently.
    for (const std::string_view name : {common::kVideoSizeOption, common::kVideoFromOption,
                                        common::kVideoToOption, common::kVideoNewOption}) {
      if (line.given(std::string(name)))
        return RunnerOptionsError{common::quoted(name) + " needs '--video FILE'"};
    }
    return std::nullopt;
  }
  common::VideoRequest request;
  request.path = *path;
  // The kind is judged by the name that nameWrittenFor returns, not by the path as typed.
  const auto format = common::videoFormatFor(common::nameWrittenFor(*path));
  if (!format) {
    return RunnerOptionsError{"cannot tell the kind of video from " + common::quoted(*path) +
                              ": give a name ending in .webm, .mp4, .webp or .apng"};
  }
  request.format = *format;
  if (line.given(std::string(common::kVideoNewOption)))
    request.existing = common::ExistingFile::kept;
  request.size = *parseVideoSize(words.videoSize);  // checked as it was read
  request.fromNs = words.videoFromNs;
  const std::string toOption(common::kVideoToOption);
  // Without the option, toNs stays empty and the clip lasts until the run stops.
  if (line.given(toOption)) {
    // The end is exclusive, so an end equal to the start is refused too: from 10 to 10 would hold
    // nothing.
    if (words.videoToNs <= request.fromNs) {
      return RunnerOptionsError{"bad " + toOption + " " + common::quoted(words.videoToWord) +
                                ": the video would end before it starts"};
    }
    request.toNs = words.videoToNs;
  }
  // Set only after every check has passed, so a refused video leaves options.video empty.
  options.video = std::move(request);
  return std::nullopt;
}

// audioSound has a default, so its value cannot show whether the option was typed; the command
// line can. Call this after options.audioPath has been filled, or every --audio-sound would be
// refused.
std::optional<RunnerOptionsError> checkAudioSound(const cli::CommandLine& line,
                                                  const RunnerOptions& options) {
  if (line.given("--audio-sound") && !options.audioPath)
    return RunnerOptionsError{"'--audio-sound' needs '--audio FILE'"};
  return std::nullopt;
}

// --submit URL --name NAME: a recorded run sent to a score board, checked as the board
// would check the name.
std::optional<RunnerOptionsError> readSubmit(const cli::CommandLine& line, RunnerOptions& options) {
  options.submitUrl = line.value("--submit");
  options.playerName = line.value("--name");
  if (!options.submitUrl) {
    // A name alone would go nowhere, so it is an error and not ignored.
    if (options.playerName) return RunnerOptionsError{"'--name' goes with '--submit'"};
    return std::nullopt;
  }
  if (auto why = cli::whyNotABoardAddress(*options.submitUrl)) return RunnerOptionsError{*why};
  // Asks the command line and not options.replayPath, so this check does not depend on when that
  // field is filled.
  if (!line.given("--replay")) {
    return RunnerOptionsError{"'--submit' needs '--replay FILE': it sends a recorded run"};
  }
  if (!options.playerName)
    return RunnerOptionsError{"'--submit' needs '--name': the name on the board"};
  if (auto why = cli::whyNotAPlayerName(*options.playerName)) return RunnerOptionsError{*why};
  using namespace std::string_view_literals;
  // The options that shape a run, and --record, are not listed: --submit requires --replay, and
  // parseRunnerOptions refuses them beside it. --audio-sound and the finer video options are
  // refused earlier when their main option is absent.
  for (const std::string_view other :
       {"--screen"sv, "--audio"sv, "--tones"sv, "--state"sv, "--verify"sv, common::kVideoOption}) {
    if (line.given(std::string(other))) {
      return RunnerOptionsError{
          common::quoted(other) +
          " cannot go with '--submit', which sends the replay and runs nothing"};
    }
  }
  return std::nullopt;
}

// A key script file's text: one that could only exhaust the memory is refused.
constexpr std::size_t kMaxKeysFileBytes = 64 * 1024 * 1024;

// Returns the whole text, or an error that names the source. A path of "-" means standard input,
// so a file of that name has to be given as "./-".
std::variant<std::string, RunnerOptionsError> readKeysFile(const std::string& path) {
  const bool standardInput = path == "-";
  const std::string shown = standardInput ? "standard input" : common::quoted(path);
  const auto cannotRead = [&shown](int error) {
    return RunnerOptionsError{"cannot read the key script " + shown + ": " +
                              (error != 0 ? std::strerror(error) : "the read failed")};
  };
  // Cleared so that a failure which sets no errno is not reported with the reason of some earlier
  // call.
  errno = 0;
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return cannotRead(errno);
  std::string text;
  std::array<char, 64 * 1024> piece{};
  int error = 0;
  // The limit is tested before each read, so the text can pass it by at most one 64 KiB piece,
  // which is enough to know that the file is too large. A file of exactly 64 MiB gets one more
  // read, which finds the end, and is accepted; one more byte and it is refused below.
  while (text.size() <= kMaxKeysFileBytes) {
    const std::size_t read = std::fread(piece.data(), 1, piece.size(), file);
    text.append(piece.data(), read);
    // fread returns less than asked at the end of the file or on an error, and ferror tells the
    // two apart.
    if (read < piece.size()) {
      // Taken at once, because fclose below may change errno. EIO stands in when the library gave
      // no reason, so that `error` is not left at zero, which means success here.
      if (std::ferror(file) != 0) error = errno != 0 ? errno : EIO;
      break;
    }
  }
  // Standard input was not opened here, so it is not closed here.
  if (!standardInput) std::fclose(file);
  if (error != 0) return cannotRead(error);
  if (text.size() > kMaxKeysFileBytes) {
    // A shift by 20 turns bytes into MiB, so the message says 64.
    return RunnerOptionsError{"the key script " + shown + " is larger than " +
                              std::to_string(kMaxKeysFileBytes >> 20) + " MiB"};
  }
  return text;
}

// --keys SCRIPT or --keys-file FILE, one or the other.
std::optional<RunnerOptionsError> readKeys(const cli::CommandLine& line, RunnerOptions& options) {
  if (line.given("--replay")) return std::nullopt;  // refused with it below, and nothing read
  // No value and an empty value differ: an empty script is still parsed, while none leaves the
  // keys as they are.
  std::optional<std::string> script = line.value("--keys");
  std::string source = "key script";
  if (const auto path = line.value("--keys-file")) {
    // Tests whether --keys was given and not its text, so an empty --keys beside a file is refused
    // too.
    if (line.given("--keys")) return RunnerOptionsError{"'--keys' cannot go with '--keys-file'"};
    auto text = readKeysFile(*path);
    if (auto* error = std::get_if<RunnerOptionsError>(&text)) return std::move(*error);
    script = std::get<std::string>(std::move(text));
    // Goes in front of the parser's message, which names the bad word but not where the script
    // came from.
    source =
        "key script " + (*path == "-" ? std::string("on standard input") : common::quoted(*path));
  }
  if (!script) return std::nullopt;
  auto keys = parseKeyScript(*script);
  if (auto* error = std::get_if<KeyScriptError>(&keys))
    return RunnerOptionsError{source + ": " + error->message};
  options.simulation.keys = std::move(std::get<std::vector<common::KeyEvent>>(keys));
  return std::nullopt;
}

}  // namespace

std::string runnerUsage(std::string_view program) {
  // Nothing is parsed into these two, so they still hold the defaults when usage() shows them.
  // They are declared before the line because it refers to them.
  RunnerOptions defaults;
  OptionWords words;
  return runnerCommandLine(defaults, words, program).usage();
}

// Takes exactly eleven characters, with two for each field, so "9:30:00.00" is refused and needs
// its leading zero.
std::optional<std::uint32_t> parseTimeOfDay(std::string_view text) {
  // HH:MM:SS.hh
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  // The length check above keeps each start, 9 at the latest, and its two characters inside the
  // text.
  const auto field = [text](std::size_t at) {
    return common::parseWholeNumber<std::uint32_t>(text.substr(at, 2));
  };
  const auto hours = field(0);
  const auto minutes = field(3);
  const auto seconds = field(6);
  const auto hundredths = field(9);
  if (!hours || !minutes || !seconds || !hundredths) return std::nullopt;
  // Hundredths need no limit of their own, as two digits cannot pass 99.
  if (*hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;
  // "01:02:03.04" gives 62 minutes, then 3,723 seconds, then 372,304 hundredths. The largest
  // result, for 23:59:59.99, is 8,639,999, which fits the type easily.
  return ((*hours * 60 + *minutes) * 60 + *seconds) * 100 + *hundredths;
}

// Splits at the first small 'x': "960x720" gives 960 and 720. Both sides must pass videoSide, so a
// missing one fails the whole size.
std::optional<common::VideoSize> parseVideoSize(std::string_view text) {
  const auto by = text.find('x');
  if (by == std::string_view::npos) return std::nullopt;
  const auto width = videoSide(text.substr(0, by));
  const auto height = videoSide(text.substr(by + 1));
  if (!width || !height) return std::nullopt;
  return common::VideoSize{*width, *height};
}

// Works in stages: the command line itself, then help and version, the challenge, the keys, the
// video, the submission, and last what cannot go with --replay. The first error found is the one
// returned, so the order of the stages decides which message a line with several mistakes gets.
std::variant<RunnerOptions, RunnerOptionsError> parseRunnerOptions(
    std::span<const std::string_view> arguments) {
  RunnerOptions options;
  OptionWords words;
  // `line` writes into `options` and `words`, so they come first and stay in this function until
  // it is done.
  cli::CommandLine line = runnerCommandLine(options, words);
  if (auto error = line.parse(arguments)) return *error;
  options.help = line.helpAsked();
  options.version = line.given("--version");
  // Leaves before the checks between options, so --help beside an incomplete set of options still
  // gets its answer, and no key script file is read for it.
  if (options.help || options.version) return options;

  if (const auto text = line.value("--challenge")) {
    // "today" is the day in UTC, so near midnight it can differ from the user's local date.
    const auto day = *text == "today" ? common::utcDayOf(std::chrono::system_clock::now())
                                      : common::parseChallengeDay(*text);
    if (!day) {
      return RunnerOptionsError{"bad challenge day " + common::quoted(*text) +
                                " (want YYYY-MM-DD or today)"};
    }
    options.simulation.start.challenge = common::practiceChallenge(*day);
    // practiceChallenge has already set a value for the day; a given one replaces it. The test is
    // on the option, since 0 is a valid time.
    if (line.given("--challenge-time"))
      options.simulation.start.challenge->timeOfDay = words.challengeTime;
  } else if (line.given("--challenge-time")) {
    return RunnerOptionsError{"'--challenge-time' needs '--challenge DAY'"};
  }
  if (auto error = readKeys(line, options)) return *error;
  // The paths are filled before the checks below because checkAudioSound reads audioPath.
  options.screenPath = line.value("--screen");
  options.audioPath = line.value("--audio");
  options.tonesPath = line.value("--tones");
  options.statePath = line.value("--state");
  options.recordPath = line.value("--record");
  options.replayPath = line.value("--replay");
  options.verify = line.given("--verify");
  if (auto error = checkAudioSound(line, options)) return *error;
  if (auto error = readVideo(line, words, options)) return *error;
  if (auto error = readSubmit(line, options)) return *error;

  if (options.replayPath) {
    // --time and --until always have a value in `options`, their default if nothing else, so the
    // command line is asked which ones were typed. A key script is refused here as well, after
    // readKeys has skipped it without opening its file.
    for (const char* taken : {"--time", "--challenge", "--challenge-time", "--keys", "--keys-file",
                              "--until", "--record"}) {
      if (line.given(taken)) {
        return RunnerOptionsError{common::quoted(taken) +
                                  " cannot go with '--replay', whose file holds the run"};
      }
    }
  } else if (options.verify) {
    return RunnerOptionsError{"'--verify' needs '--replay FILE'"};
  }
  return options;
}

namespace {

// A second output to the same file would replace the first, and one to the replay being run
// would replace what the run reads.
void findSharedFiles(const RunnerOptions& options, std::vector<std::string>& problems) {
  // --replay has to stay first: it is the one file that is read, and the loop below takes index 0
  // to mean that when it words the message.
  const std::pair<const char*, const std::optional<std::string>*> named[] = {
      {"--replay", &options.replayPath}, {"--screen", &options.screenPath},
      {"--audio", &options.audioPath},   {"--tones", &options.tonesPath},
      {"--state", &options.statePath},   {"--record", &options.recordPath}};
  // The video's path sits inside another optional, so it is copied into one of the table's type.
  // `all` points at this copy, which must live as long as the table is used.
  std::optional<std::string> video;
  if (options.video) video = options.video->path;
  std::vector<std::pair<const char*, const std::optional<std::string>*>> all(std::begin(named),
                                                                             std::end(named));
  all.emplace_back("--video", &video);
  // Compares each output with the entries before it, so a pair is looked at once. Starting at 1
  // skips the replay, which has nothing before it.
  for (std::size_t i = 1; i < all.size(); ++i) {
    if (!*all[i].second) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (!*all[j].second || !common::sameFile(**all[i].second, **all[j].second)) continue;
      problems.push_back(common::cannotWrite(
          **all[i].second, common::quoted(all[j].first) + (j == 0 ? " reads it" : " writes it")));
      // One message for each output is enough. With --screen, --audio and --tones on one file,
      // --audio and --tones are each reported once, both against --screen.
      break;
    }
  }
}

}  // namespace

// Opens every output that was asked for, so that a path which cannot be written shows up before
// the run and not after it. Problems are collected and not returned one by one, so the user sees
// them all at once.
std::variant<RunnerOutputs, std::vector<std::string>> openRunnerOutputs(
    const RunnerOptions& options) {
  RunnerOutputs outputs;
  std::vector<std::string> problems;
  findSharedFiles(options, problems);
  const auto open = [&problems](const std::optional<std::string>& path,
                                std::optional<common::OutputFile>& into) {
    // An output that was not asked for stays an empty optional in the result.
    if (!path) return;
    try {
      // If the constructor throws, the optional stays empty and the reason joins the list, so the
      // remaining outputs are still tried.
      into.emplace(*path);
    } catch (const common::OutputFileError& error) {
      problems.emplace_back(error.what());
    }
  };
  open(options.screenPath, outputs.screen);
  open(options.audioPath, outputs.audio);
  open(options.tonesPath, outputs.tones);
  open(options.statePath, outputs.state);
  open(options.recordPath, outputs.record);
  // How long the run will really last is not known yet, so its limit is what gets compared.
  if (options.audioPath && sound::samplesIn(options.simulation.untilNs) > kMaxWavSamples) {
    problems.push_back(common::cannotWrite(
        *options.audioPath, "a WAV file holds at most " +
                                std::to_string(kMaxWavSamples / sound::kSampleRateHz) +
                                " s of sound, and the run may last longer"));
  }
  // The encoder makes its own file beside the video's path, and renames it there at the end.
  if (options.video) {
    if (auto why = common::whyNoFileAt(options.video->path)) problems.push_back(std::move(*why));
  }
  // Any problem refuses the whole set: the outputs opened so far are destroyed with `outputs` on
  // this return.
  if (!problems.empty()) return problems;
  return outputs;
}

}  // namespace host::headless
