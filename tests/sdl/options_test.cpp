#include "host/sdl/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace host::sdl {
namespace {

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
  const Case cases[] = {
      {{}, Options::Action::play, false, 100, false},
      {{"--fullscreen"}, Options::Action::play, true, 100, false},
      {{"--volume", "35"}, Options::Action::play, false, 35, false},
      {{"--volume=0"}, Options::Action::play, false, 0, false},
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
  const auto parsed = parse({"--record", "--mute", "--replay=old.replay", "--volume", "5"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const Options& options = std::get<Options>(parsed);
  EXPECT_EQ(options.recordPath, "--mute");  // whatever follows is the file's name
  EXPECT_EQ(options.replayPath, "old.replay");
  EXPECT_EQ(options.volumePercent, 5);
  EXPECT_FALSE(options.muted);
  EXPECT_EQ(std::get<Options>(parse({})).recordPath, std::nullopt);
}

TEST(Options, AnythingElseIsAnErrorThatNamesIt) {
  const std::vector<std::vector<std::string_view>> bad = {
      {"--volume"},    {"--volume", "101"}, {"--volume", "-1"}, {"--volume", "loud"},
      {"--volume=5x"}, {"--fast"},          {"game.bas"},       {"--fullscreen", "extra"},
      {"--record"},    {"--replay"},
  };
  for (const auto& arguments : bad) {
    const auto parsed = parse(arguments);
    ASSERT_TRUE(std::holds_alternative<OptionsError>(parsed)) << arguments.back();
    EXPECT_NE(std::get<OptionsError>(parsed).message.find(std::string(arguments.back())),
              std::string::npos)
        << std::get<OptionsError>(parsed).message;
  }
}

}  // namespace
}  // namespace host::sdl
