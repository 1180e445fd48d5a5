/*
 * Hands word lists to parseOptions and looks at which alternative of the returned variant comes
 * back: an Options holding the values read, or an OptionsError whose message has to contain a
 * given piece of text. The lists stand in tables where many inputs share one check, and each is
 * parsed afresh, so no case depends on an earlier one. The last test parses nothing: it holds the
 * usage text against the manual's source and against the default in Options.
 */
#include "host/sdl/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/documented_options.h"

namespace host::sdl {
namespace {

// Taking the vector by value lets a test write the words as a braced list, down to parse({}) for
// an empty command line. The list holds no program name: its first word is already an option.
std::variant<Options, OptionsError> parse(std::vector<std::string_view> arguments) {
  return parseOptions(arguments);
}

TEST(Options, TheHostsOptionsAreRead) {
  struct Case {
    std::vector<std::string_view> arguments;
    Options::Action action;
    bool fullScreen;
    int volumePercent;
    bool muted;
  };
  // The first row pins the defaults: play, no full screen, volume 100, not muted. Every other row
  // repeats them except where its own words change them, so an option that disturbed a
  // neighbouring field would fail here. 0 and 100 are the ends of the volume's range; 101 and -1
  // are refused in a later test.
  const Case cases[] = {
      {{}, Options::Action::play, false, 100, false},
      {{"--fullscreen"}, Options::Action::play, true, 100, false},
      {{"--volume", "35"}, Options::Action::play, false, 35, false},
      {{"--volume=0"}, Options::Action::play, false, 0, false},
      {{"--volume", "010"}, Options::Action::play, false, 10, false},  // decimal, never octal
      {{"--mute", "--volume", "100", "--fullscreen"}, Options::Action::play, true, 100, true},
      {{"--help"}, Options::Action::showHelp, false, 100, false},
      {{"--version"}, Options::Action::showVersion, false, 100, false},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& options = std::get<Options>(parsed);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.fullScreen, c.fullScreen);
    EXPECT_EQ(options.volumePercent, c.volumePercent);
    EXPECT_EQ(options.muted, c.muted);
  }
}

TEST(Options, RecordAndReplayTakeTheFileThatFollowsOrIsJoinedByAnEqualsSign) {
  const auto parsed = parse({"--record", "new.replay", "--replay=old.replay", "--volume", "5"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const Options& options = std::get<Options>(parsed);
  // An empty optional never equals a string, so this checks in one step that a path was given and
  // which one.
  EXPECT_EQ(options.recordPath, "new.replay");
  EXPECT_EQ(options.replayPath, "old.replay");
  EXPECT_EQ(options.volumePercent, 5);
  EXPECT_FALSE(options.muted);
  EXPECT_EQ(std::get<Options>(parse({})).recordPath, std::nullopt);
}

TEST(Options, ChallengeTakesADayAndNoReplay) {
  const auto parsed = parse({"--challenge", "2026-12-25"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  EXPECT_EQ(std::get<Options>(parsed).challenge, common::parseChallengeDay("2026-12-25"));
  EXPECT_FALSE(std::get<Options>(parse({})).challenge);
  // Right in form but no day of the calendar, no date at all, and a good day that clashes with a
  // replay. The first list spells out its type because the type of the braced range is deduced
  // from it.
  for (const std::vector<std::string_view>& bad :
       {std::vector<std::string_view>{"--challenge", "2026-02-30"},
        {"--challenge", "tomorrow"},
        {"--challenge", "2026-12-25", "--replay", "old.replay"}}) {
    EXPECT_TRUE(std::holds_alternative<OptionsError>(parse(bad))) << bad[1];
  }
}

// With a board, today's challenge is the board's, asked for when the window starts; a day of one's
// own is practice, which no board ranks.
TEST(Options, ChallengeTodayWithABoardIsTheBoards) {
  const auto parsed =
      parse({"--challenge", "today", "--submit", "http://127.0.0.1:8023/", "--name", "Ann"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  EXPECT_TRUE(std::get<Options>(parsed).challengeFromBoard);
  EXPECT_FALSE(std::get<Options>(parsed).challenge);
  const auto alone = parse({"--challenge", "today"});
  ASSERT_TRUE(std::holds_alternative<Options>(alone));
  EXPECT_FALSE(std::get<Options>(alone).challengeFromBoard);
  // Only the presence of a day is checked, since which one it is changes with the date of the run.
  EXPECT_TRUE(std::get<Options>(alone).challenge);
  const auto ownDay =
      parse({"--challenge", "2026-12-25", "--submit", "http://127.0.0.1:8023/", "--name", "Ann"});
  ASSERT_TRUE(std::holds_alternative<OptionsError>(ownDay));
  EXPECT_NE(std::get<OptionsError>(ownDay).message.find("give --challenge today"),
            std::string::npos)
      << std::get<OptionsError>(ownDay).message;
}

TEST(Options, SubmitTakesTheBoardsAddressAndTheNameItGoesBy) {
  const auto parsed = parse({"--submit", "http://127.0.0.1:8023/", "--name", "Ann"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  EXPECT_EQ(std::get<Options>(parsed).submitUrl, "http://127.0.0.1:8023/");
  EXPECT_EQ(std::get<Options>(parsed).playerName, "Ann");
  // A recording kept earlier, shown and then sent; a name of sixteen characters is one.
  const auto kept = parse(
      {"--replay", "unsent.replay", "--submit", "http://board/", "--name", "Sixteen letters!"});
  // The message after << is evaluated only when the assertion fails, so std::get does not throw
  // here for a list that parsed.
  ASSERT_TRUE(std::holds_alternative<Options>(kept)) << std::get<OptionsError>(kept).message;
  EXPECT_EQ(std::get<Options>(kept).replayPath, "unsent.replay");
  // Each list is paired with text its error must contain. Where one option lacks its partner, that
  // is the missing one: --submit alone has to bring up --name. The doubled backslashes expect
  // bytes outside printable ASCII to be spelled out, so byte F6 appears as the four characters
  // \xf6.
  const std::pair<std::vector<std::string_view>, const char*> bad[] = {
      {{"--submit", "http://127.0.0.1:8023/"}, "--name"},
      {{"--name", "Ann"}, "--submit"},
      {{"--submit", "127.0.0.1:8023", "--name", "Ann"}, "'127.0.0.1:8023'"},
      // Names the board would refuse, refused before anything is played.
      {{"--submit", "http://board/", "--name", "J\xf6rg"}, "bad name 'J\\xf6rg'"},
      {{"--submit", "http://board/", "--name", "Seventeen letters"}, "'Seventeen letters'"},
      {{"--submit", "http://board/", "--name", " Ann"}, "' Ann'"},
      {{"--submit", "http://board/", "--name", "Ann\x1b[2J"}, "'Ann\\x1b[2J'"},
      {{"--submit", "http://board/", "--name", "J\xc3\xb6rg"}, "printable ASCII"},
  };
  for (const auto& [arguments, word] : bad) {
    const auto refused = parse(arguments);
    ASSERT_TRUE(std::holds_alternative<OptionsError>(refused)) << arguments.front();
    EXPECT_NE(std::get<OptionsError>(refused).message.find(word), std::string::npos)
        << std::get<OptionsError>(refused).message;
  }
}

TEST(Options, AnythingElseIsAnErrorThatNamesTheWordAtFault) {
  // The quotes are part of the text sought: '--fast' for --fast=1 shows that the name is reported
  // without its value. A missing value is blamed on the option, a bad one on the value itself, and
  // a repeated option is refused even when it changes nothing, as with --mute twice.
  const std::pair<std::vector<std::string_view>, std::string> bad[] = {
      {{"--volume"}, "'--volume'"},
      {{"--volume", "101"}, "'101'"},
      {{"--volume", "-1"}, "'-1'"},
      {{"--volume", "loud"}, "'loud'"},
      {{"--volume=5x"}, "'5x'"},
      {{"--fast"}, "'--fast'"},
      {{"--fast=1"}, "'--fast'"},
      {{"game.bas"}, "'game.bas'"},
      {{"--fullscreen", "extra"}, "'extra'"},
      {{"--record"}, "'--record'"},
      {{"--record", "--mute"}, "'--record'"},  // an option is no file name
      {{"--replay"}, "'--replay'"},
      {{"--replay="}, "'--replay'"},
      {{"--volume", "5", "--volume", "6"}, "'--volume'"},
      {{"--mute", "--mute"}, "'--mute'"},
  };
  for (const auto& [arguments, word] : bad) {
    const auto parsed = parse(arguments);
    // back() needs at least one word, which every row has; an empty list would parse as plain
    // play.
    ASSERT_TRUE(std::holds_alternative<OptionsError>(parsed)) << arguments.back();
    EXPECT_NE(std::get<OptionsError>(parsed).message.find(word), std::string::npos)
        << std::get<OptionsError>(parsed).message;
  }
}

TEST(Options, TheUsageListsWhatTheManualDescribes) {
  const std::string usage = usageText("intercept-shield");
  EXPECT_NE(usage.find("--volume PERCENT"), std::string::npos) << usage;
  EXPECT_NE(usage.find("F12"), std::string::npos) << usage;
  // CIS_SOURCE_DIR has to be a string literal, as it is joined to the path by writing the two side
  // by side.
  EXPECT_EQ(cis_test::optionsInUsage(usage),
            cis_test::optionsInManual(CIS_SOURCE_DIR "/desktop/intercept-shield.6.in"));
  const auto defaults = cis_test::defaultsInUsage(usage);
  EXPECT_EQ(defaults, cis_test::defaultsInManual(CIS_SOURCE_DIR "/desktop/intercept-shield.6.in"));
  // Ties the documented number to the code: a new default volume in Options fails here until the
  // usage text follows, and the check before it then asks the same of the manual.
  EXPECT_EQ(defaults.at("--volume"), std::to_string(Options{}.volumePercent));
}

}  // namespace
}  // namespace host::sdl
