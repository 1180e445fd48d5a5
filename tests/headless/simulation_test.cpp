// The headless host around the whole program: where it stops, what it delivers when, and that the
// same options give the same run.
#include "host/headless/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "host/headless/key_script.h"

namespace host::headless {
namespace {

using namespace host::common;

using services::EmulatedNs;
using services::kNsPerSecond;

// Turns a script into options and leaves all but the keys and the limit at their defaults. A
// script that does not parse fails the expectation, and std::get then throws, so the test cannot
// go on with no keys.
SimulationOptions withScript(std::string_view script, EmulatedNs untilNs) {
  auto keys = parseKeyScript(script);
  EXPECT_TRUE(std::holds_alternative<std::vector<host::common::KeyEvent>>(keys));
  SimulationOptions options;
  options.keys = std::get<std::vector<host::common::KeyEvent>>(std::move(keys));
  options.untilNs = untilNs;
  return options;
}

// Past the title screens, into the alarm before play.
constexpr std::string_view kIntoTheAlarm = "1.0:space 1.5:space";

TEST(Simulation, StopsAtTheLimitWithEverythingCutThere) {
  const EmulatedNs untilNs = 3 * kNsPerSecond;
  Simulation simulation(withScript(kIntoTheAlarm, untilNs));
  // Starts below zero so that a first report at time 0 is accepted.
  EmulatedNs lastSeenNs = -1;
  int moves = 0;
  simulation.setObserver([&](const Simulation& s) {
    EXPECT_GE(s.nowNs(), lastSeenNs) << "the clock went back";
    lastSeenNs = s.nowNs();
    ++moves;
  });
  const common::RunEnd outcome = simulation.run();

  EXPECT_EQ(outcome.kind, EndKind::until);
  EXPECT_EQ(outcome.atNs, untilNs);
  EXPECT_EQ(simulation.stopNs(), untilNs);
  // The last move may carry the clock past the limit, while the reported stop is exactly the
  // limit.
  EXPECT_GE(lastSeenNs, untilNs);  // the observer saw the move that reached the limit
  EXPECT_GT(moves, 1000);
  // Three seconds at 48,000 samples a second make 144,000 samples, with nothing added for a move
  // that overshot.
  EXPECT_EQ(simulation.renderAudio().size(), 3u * 48'000u);

  const auto& log = simulation.toneLog();
  ASSERT_FALSE(log.empty()) << "the alarm should sound by 3 s";
  // Strictly rising ticks mean that no two entries share a start.
  for (std::size_t i = 1; i < log.size(); ++i)
    EXPECT_GT(log[i].startTick, log[i - 1].startTick);
  EXPECT_GE(log.front().startTick, 1);
  EXPECT_LE(log.back().startTick, services::lastTickAt(untilNs));
}

TEST(Simulation, KeysReachTheKeyboardAtTheirEmulatedTimes) {
  // The pause is the one key the machine itself answers at once, whatever the game does.
  const EmulatedNs pauseNs = kNsPerSecond / 2;
  const EmulatedNs resumeNs = 1'250'000'000;
  Simulation simulation(withScript("0.5:pause 1.25:space", 2 * kNsPerSecond));
  EmulatedNs previousNs = 0;
  // Each pair brackets a change between two neighbouring moves, because the observer sees the
  // state just after a move and not the moment of the change itself.
  std::optional<std::pair<EmulatedNs, EmulatedNs>> pausedAt, resumedAt;  // (before, at) the move
  bool wasPaused = false;
  simulation.setObserver([&](const Simulation& s) {
    const bool paused = s.machine().keyboard.paused();
    if (paused && !wasPaused && !pausedAt) pausedAt = {previousNs, s.nowNs()};
    if (!paused && wasPaused && !resumedAt) resumedAt = {previousNs, s.nowNs()};
    wasPaused = paused;
    previousNs = s.nowNs();
  });
  simulation.run();
  ASSERT_TRUE(pausedAt && resumedAt);
  // The time before the move must lie short of the key's time and the time after it must have
  // reached it: the key arrived with the first move that could deliver it, neither early nor a
  // move late.
  EXPECT_LT(pausedAt->first, pauseNs);
  EXPECT_GE(pausedAt->second, pauseNs);
  EXPECT_LT(resumedAt->first, resumeNs);
  EXPECT_GE(resumedAt->second, resumeNs);
}

TEST(Simulation, TheTimeOfDayStartsWhereToldAndRunsWithTheClock) {
  SimulationOptions options;
  // This comes to 8,639,999, one hundredth short of the 8,640,000 in a day.
  options.start.startHundredths = 23 * 360'000 + 59 * 6'000 + 59 * 100 + 99;  // 23:59:59.99
  options.untilNs = kNsPerSecond / 2;
  Simulation simulation(std::move(options));
  std::optional<std::uint32_t> first;
  simulation.setObserver([&](const Simulation& s) {
    // The first reading is taken after a move, so it equals the start value as long as that move
    // does not complete a hundredth.
    if (!first) first = s.machine().timeOfDay.hundredthsSinceMidnight();
  });
  simulation.run();
  EXPECT_EQ(first, 23 * 360'000u + 59 * 6'000u + 59 * 100u + 99u);
  // Half a second adds 50 hundredths: 8,639,999 + 50 = 8,640,049, and taking off a day leaves 49.
  EXPECT_EQ(simulation.machine().timeOfDay.hundredthsSinceMidnight(), 49u);  // past midnight
}

TEST(Simulation, TheSameOptionsGiveTheSameRunBitForBit) {
  const auto options =
      withScript("1.0:space 1.5:space 4:f1 4.1:left 4.2:up 5:f1 6:Q", 8 * kNsPerSecond);
  // Both are built before either runs, from the same unchanged options, so state leaking from one
  // simulation into the other could show as a difference.
  Simulation a(options);
  Simulation b(options);
  const common::RunEnd outcomeA = a.run();
  const common::RunEnd outcomeB = b.run();
  EXPECT_EQ(outcomeA.kind, outcomeB.kind);
  EXPECT_EQ(outcomeA.atNs, outcomeB.atNs);
  EXPECT_EQ(a.nowNs(), b.nowNs());
  EXPECT_TRUE(a.toneLog() == b.toneLog());
  EXPECT_TRUE(std::equal(a.screen().pixels().begin(), a.screen().pixels().end(),
                         b.screen().pixels().begin()));
  EXPECT_EQ(a.screen().palette(), b.screen().palette());
  EXPECT_EQ(a.renderAudio(), b.renderAudio());
  EXPECT_EQ(a.state().missileX, b.state().missileX);
  EXPECT_EQ(a.state().missileY, b.state().missileY);
  EXPECT_EQ(a.state().cursorX, b.state().cursorX);
  EXPECT_EQ(a.state().peopleLeft, b.state().peopleLeft);
  EXPECT_EQ(a.state().lastKey, b.state().lastKey);
}

TEST(Simulation, AnEndedProgramStopsTheRunAtItsOwnTime) {
  // Quit the game, then decline another: the program ends long before the limit.
  Simulation simulation(withScript("1.0:space 1.5:space 5.0:q 9.0:n", 60 * kNsPerSecond));
  const common::RunEnd outcome = simulation.run();
  EXPECT_EQ(outcome.kind, EndKind::exit);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.message.empty());
  EXPECT_EQ(outcome.atNs, simulation.nowNs());
  // The answer that ends the program is given at 9 s, so it cannot end sooner.
  EXPECT_GE(outcome.atNs, 9 * kNsPerSecond);
  EXPECT_LT(outcome.atNs, 60 * kNsPerSecond);
  // The sound must last exactly as long as the program did. Multiplying before dividing keeps the
  // part of a second, and what is left over from a whole sample is dropped.
  EXPECT_EQ(static_cast<EmulatedNs>(simulation.renderAudio().size()),
            outcome.atNs * 48'000 / kNsPerSecond);
}

TEST(Simulation, TheSpeakerSoundsWhereTheToneLogPutsTheFirstNote) {
  Simulation simulation(withScript(kIntoTheAlarm, 3 * kNsPerSecond));
  simulation.run();
  const auto& log = simulation.toneLog();
  // Rests and notes without a frequency make no sound, so the search passes over them.
  const auto firstNote = std::find_if(log.begin(), log.end(), [](const auto& entry) {
    return entry.segment.kind == sound::ToneSegment::Kind::note && entry.segment.frequencyHz > 0;
  });
  ASSERT_NE(firstNote, log.end());
  const auto audio = simulation.renderAudio();
  // The first sample serves as the resting level, and the onset is the first one more than 1000
  // away from it.
  const auto onset = std::find_if(audio.begin(), audio.end(), [&](std::int16_t v) {
    return std::abs(v - audio.front()) > 1000;
  });
  ASSERT_NE(onset, audio.end());
  const double onsetSeconds = static_cast<double>(onset - audio.begin()) / 48'000.0;
  const double noteSeconds = static_cast<double>(services::tickStartNs(firstNote->startTick)) / 1e9;
  // The 2 ms allowed are 96 samples at this rate.
  EXPECT_NEAR(onsetSeconds, noteSeconds, 0.002);
}

}  // namespace
}  // namespace host::headless
