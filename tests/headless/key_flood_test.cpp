// Ten thousand key presses a second for ten seconds, in the middle of play: the game survives them,
// keeps its cursor where it can be, keeps no more keys than the keyboard's buffer holds, and
// answers the next key as if nothing had happened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/headless/key_script.h"
#include "host/headless/simulation.h"

namespace host::headless {
namespace {

using namespace host::common;

using services::EmulatedNs;
using services::kNsPerMs;
using services::kNsPerSecond;

constexpr EmulatedNs kFloodStartNs = 4 * kNsPerSecond;  // play has begun after the alarm
constexpr int kFloodPresses = 100'000;
constexpr EmulatedNs kFloodSpacingNs = 100'000;  // ten thousand presses a second
constexpr EmulatedNs kFloodEndNs = kFloodStartNs + (kFloodPresses - 1) * kFloodSpacingNs;
// Long enough for the keys left in the buffer and the last shot to be over.
constexpr EmulatedNs kQuitNs = kFloodEndNs + 8 * kNsPerSecond;
constexpr EmulatedNs kAnswerNs = kQuitNs + 3 * kNsPerSecond;

std::string scriptWord(EmulatedNs atNs, std::string_view key) {
  char time[40];
  std::snprintf(time, sizeof time, "%lld.%09lld:", static_cast<long long>(atNs / kNsPerSecond),
                static_cast<long long>(atNs % kNsPerSecond));
  return time + std::string(key) + " ";
}

// The title skipped, then the flood: the four arrows, F1 and every letter but q, interleaved; its
// last presses are letters, so that the keyboard buffer is surely full when it ends. Then a q to
// end the game, and an n to answer the replay question.
std::vector<host::common::KeyEvent> floodScript() {
  const std::vector<std::string_view> trapped = {"up", "left", "f1", "right", "down"};
  const std::string_view letters = "abcdefghijklmnoprstuvwxyz";
  std::string script =
      scriptWord(kNsPerSecond, "space") + scriptWord(kNsPerSecond * 3 / 2, "space");
  for (int i = 0; i < kFloodPresses; ++i) {
    const EmulatedNs atNs = kFloodStartNs + i * kFloodSpacingNs;
    const bool letter = i % 2 == 1 || i >= kFloodPresses - 40;
    const std::string key =
        letter ? std::string(1, letters[static_cast<std::size_t>(i / 2) % letters.size()])
               : std::string(trapped[static_cast<std::size_t>(i / 2) % trapped.size()]);
    script += scriptWord(atNs, key);
  }
  script += scriptWord(kQuitNs, "q") + scriptWord(kAnswerNs, "n");
  auto parsed = parseKeyScript(script);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    ADD_FAILURE() << "bad key script: " << error->message;
    return {};
  }
  return std::get<std::vector<host::common::KeyEvent>>(std::move(parsed));
}

bool reachableCursor(float x, float y) {
  return x >= 16 && x <= 624 && std::fmod(x - 16, 8.0f) == 0 && y >= 30 && y <= 220 &&
         std::fmod(y, 5.0f) == 0;
}

// What the run showed, as the game's state reveals it.
struct FloodWatch {
  int unreachableCursorMoves = 0;
  float lastUnreachableX = 0;
  float lastUnreachableY = 0;
  // Each pass of the main loop reads one key and then sets its step count to 1: the key it read.
  std::vector<std::pair<EmulatedNs, std::string>> passReads;
  float lastStepCount = 0;

  void see(const Simulation& s) {
    const auto& state = s.state();
    if (!reachableCursor(state.cursorX, state.cursorY) && s.nowNs() > kFloodStartNs) {
      ++unreachableCursorMoves;
      lastUnreachableX = state.cursorX;
      lastUnreachableY = state.cursorY;
    }
    if (state.stepCount == 1 && lastStepCount != 1)
      passReads.emplace_back(s.nowNs(), state.lastKey);
    lastStepCount = state.stepCount;
  }
};

TEST(KeyFlood, TheGameOutlivesTheFloodAndAnswersTheNextKeys) {
  SimulationOptions options;
  options.keys = floodScript();
  ASSERT_EQ(options.keys.size(), 2u + kFloodPresses + 2u);
  options.untilNs = kAnswerNs + 10 * kNsPerSecond;
  Simulation simulation(std::move(options));
  FloodWatch watch;
  simulation.setObserver([&](const Simulation& s) { watch.see(s); });
  const common::RunEnd outcome = simulation.run();

  EXPECT_EQ(watch.unreachableCursorMoves, 0)
      << "the cursor stood at (" << watch.lastUnreachableX << ", " << watch.lastUnreachableY << ")";

  // Presses of a key whose handler is already pending count as one: once the flood stops, at most
  // the shot under way and one more, each under 1.1 s, stand between the main loop and its next
  // pass (itself at most five missile steps and an explosion away).
  EmulatedNs firstPassAfterFloodNs = -1;
  for (const auto& [atNs, key] : watch.passReads)
    if (atNs > kFloodEndNs) {
      firstPassAfterFloodNs = atNs;
      break;
    }
  ASSERT_GT(firstPassAfterFloodNs, 0) << "the main loop never came back after the flood";
  EXPECT_LT(firstPassAfterFloodNs - kFloodEndNs, 4 * kNsPerSecond);

  // The buffer kept what it holds, and the rest of the flood was dropped: the passes after the
  // flood read at most 15 keys before they find it empty.
  int keysLeftAfterFlood = 0;
  bool emptied = false;
  for (const auto& [atNs, key] : watch.passReads) {
    if (atNs <= kFloodEndNs) continue;
    if (key.empty()) {
      emptied = true;
      break;
    }
    ++keysLeftAfterFlood;
  }
  EXPECT_TRUE(emptied) << "the keyboard buffer never ran dry after the flood";
  EXPECT_LE(keysLeftAfterFlood, 15);
  EXPECT_GE(keysLeftAfterFlood, 14) << "the flood should have filled the buffer";

  // The q is read by the next pass and ends the game at the quit test after it.
  int passesAfterQuit = 0;
  for (const auto& [atNs, key] : watch.passReads)
    if (atNs > kQuitNs) ++passesAfterQuit;
  EXPECT_GE(passesAfterQuit, 1);
  EXPECT_LE(passesAfterQuit, 2) << "a q after the flood should end the game within two passes";

  // The n answers the replay question, which the game must have reached by then.
  EXPECT_EQ(outcome.kind, EndKind::exit);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_GE(outcome.atNs, kAnswerNs);
  EXPECT_LT(outcome.atNs, kAnswerNs + 50 * kNsPerMs);
}

}  // namespace
}  // namespace host::headless
