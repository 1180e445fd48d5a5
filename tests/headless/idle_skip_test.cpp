// Waiting for a key costs nothing: where the game can only wait (the title screens, the
// play-again question, the pause), emulated time jumps to just before the next key, and every key
// is still seen at the instant the loop of reads would have seen it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/common/fingerprints.h"
#include "host/headless/key_script.h"
#include "host/headless/simulation.h"

namespace host::headless {
namespace {

using services::EmulatedNs;
using services::kNsPerSecond;

// What a player sees and hears of a run: each change of the screen at its instant, the tones,
// and how the run ended with which screen and state.
struct Witnessed {
  std::vector<std::pair<EmulatedNs, std::uint64_t>> screenChanges;
  std::vector<sound::TimedSegment> tones;
  common::RunEnd outcome;
  std::uint64_t screenHash = 0;
  std::uint64_t stateHash = 0;
  long clockMoves = 0;
};

Witnessed run(const std::string& script, EmulatedNs untilNs, bool skipIdleWaits) {
  auto keys = parseKeyScript(script);
  EXPECT_TRUE(std::holds_alternative<std::vector<common::KeyEvent>>(keys)) << script;
  SimulationOptions options;
  options.keys = std::get<std::vector<common::KeyEvent>>(std::move(keys));
  options.untilNs = untilNs;
  options.skipIdleWaits = skipIdleWaits;
  Simulation simulation(std::move(options));
  Witnessed seen;
  std::uint64_t generation = 0;
  simulation.setObserver([&](const Simulation& s) {
    ++seen.clockMoves;
    if (s.screen().generation() == generation) return;
    generation = s.screen().generation();
    seen.screenChanges.emplace_back(s.nowNs(), generation);
  });
  seen.outcome = simulation.run();
  seen.tones = simulation.toneLog();
  seen.screenHash = common::screenHash(simulation.screen());
  seen.stateHash = common::stateHash(simulation.state());
  return seen;
}

void expectSameRun(const std::string& script, EmulatedNs untilNs) {
  const Witnessed looped = run(script, untilNs, false);
  const Witnessed skipped = run(script, untilNs, true);
  EXPECT_EQ(skipped.screenChanges, looped.screenChanges) << script;
  EXPECT_EQ(skipped.tones, looped.tones) << script;
  EXPECT_EQ(skipped.outcome.kind, looped.outcome.kind) << script;
  EXPECT_EQ(skipped.outcome.atNs, looped.outcome.atNs) << script;
  EXPECT_EQ(skipped.screenHash, looped.screenHash) << script;
  EXPECT_EQ(skipped.stateHash, looped.stateHash) << script;
  EXPECT_LT(skipped.clockMoves, looped.clockMoves) << script << ": nothing was skipped";
}

// "1.000001234" for 1 s plus 1234 ns: offsets that fall anywhere on the loops' 5 us grid.
std::string at(double seconds, EmulatedNs offsetNs) {
  const auto ns = static_cast<EmulatedNs>(seconds * 1e9) + offsetNs;
  std::string text = std::to_string(ns / kNsPerSecond) + ".";
  const std::string fraction = std::to_string(ns % kNsPerSecond);
  return text + std::string(9 - fraction.size(), '0') + fraction;
}

constexpr EmulatedNs kOffsetsNs[] = {0, 1, 2'499, 2'500, 4'999, 5'000, 5'001, 7'777, 123'456};

TEST(IdleSkip, TheTitleWaitsSeeEveryKeyAtTheSameInstant) {
  for (const EmulatedNs offset : kOffsetsNs) {
    expectSameRun(at(0.7, offset) + ":space " + at(1.3, 3 * offset) + ":x", 3 * kNsPerSecond);
  }
}

TEST(IdleSkip, TheQuestionSeesEveryKeyAtTheSameInstantWithHandlersRunningOverIt) {
  for (const EmulatedNs offset : kOffsetsNs) {
    // Q ends the game; over the notice the arrows and F1 still run their handlers; N answers.
    const std::string script = "0.5:space 1:space 4:q " + at(6.0, offset) + ":f1 " +
                               at(6.2, 2 * offset) + ":left " + at(6.25, offset) + ":up " +
                               at(7.5, offset) + ":n";
    expectSameRun(script, 20 * kNsPerSecond);
  }
}

TEST(IdleSkip, ThePauseEndsOnTheSameKeyAtTheSameInstant) {
  for (const EmulatedNs offset : kOffsetsNs) {
    // Paused during play, a modifier that keeps the pause, then a key that ends it unseen.
    const std::string script = "0.5:space 1:space " + at(3.0, offset) + ":pause " +
                               at(3.5, 3 * offset) + ":A " + at(4.0, offset) + ":x 5:q 6:n";
    expectSameRun(script, 20 * kNsPerSecond);
  }
}

// A run left at the question: the game plays itself out and then waits for ten minutes.
TEST(IdleSkip, TenMinutesAtTheQuestionPassInAFewStepsAndEndAsTheLoopEnds) {
  const std::string script = "0.5:space 1:space";
  const Witnessed looped = run(script, 600 * kNsPerSecond, false);
  const Witnessed skipped = run(script, 600 * kNsPerSecond, true);
  EXPECT_EQ(skipped.screenChanges, looped.screenChanges);
  EXPECT_EQ(skipped.stateHash, looped.stateHash);
  EXPECT_EQ(skipped.screenHash, looped.screenHash);
  EXPECT_EQ(skipped.outcome.atNs, looped.outcome.atNs);
  // The loop reads every 10 us for minutes; the skip waits in one piece.
  EXPECT_GT(looped.clockMoves, 10'000'000);
  EXPECT_LT(skipped.clockMoves, looped.clockMoves / 10);
}

}  // namespace
}  // namespace host::headless
