// The fingerprints a replay checks: every field of the state, every pixel and the palette, every
// tone of a real run's log changes them.
#include "host/common/fingerprints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/headless/key_script.h"
#include "host/headless/simulation.h"
#include "services/machine_host.h"

namespace {

using namespace host::headless;
using namespace host::common;

// Takes a hash of a starting value, makes one small change and expects a different hash, for the
// game state, the screen and the tone log in turn. No hash is compared with a fixed number, so
// these tests catch a field left out of a hash but not a change of the hash function itself. State
// and tone log are copied before a change; the one screen is changed step by step.
TEST(Fingerprints, EveryFieldOfTheStateCounts) {
  const game::GameState base;
  // A new field of the state needs an entry here, with a value other than its default, or the
  // hashes agree and the check fails. The last entry needs a hash of the bits: -0.0f == 0.0f, so
  // comparing values would miss it.
  const std::pair<const char*, std::function<void(game::GameState&)>> changes[] = {
      {"cursorX", [](auto& s) { s.cursorX = 1; }},
      {"cursorY", [](auto& s) { s.cursorY = 1; }},
      {"cursorStepX", [](auto& s) { s.cursorStepX = 1; }},
      {"cursorStepY", [](auto& s) { s.cursorStepY = 1; }},
      {"missileX", [](auto& s) { s.missileX = 1; }},
      {"missileY", [](auto& s) { s.missileY = 1; }},
      {"missileSpeed", [](auto& s) { s.missileSpeed = 1; }},
      {"stepsPerKeyCheck", [](auto& s) { s.stepsPerKeyCheck = 1; }},
      {"peopleLeft", [](auto& s) { s.peopleLeft = 1; }},
      {"missilesDestroyed", [](auto& s) { s.missilesDestroyed = 1; }},
      {"lastKey", [](auto& s) { s.lastKey = "q"; }},
      {"lastKey NUL", [](auto& s) { s.lastKey = std::string(1, '\0'); }},
      {"groundLineY[0]", [](auto& s) { s.groundLineY[0] = 1; }},
      {"groundLineY[10]", [](auto& s) { s.groundLineY[10] = 1; }},
      {"alarmRound", [](auto& s) { s.alarmRound = 1; }},
      {"stepCount", [](auto& s) { s.stepCount = 1; }},
      {"sweepRound", [](auto& s) { s.sweepRound = 1; }},
      {"ringRadius", [](auto& s) { s.ringRadius = 1; }},
      {"a sign", [](auto& s) { s.ringRadius = -0.0f; }},
  };
  for (const auto& [name, change] : changes) {
    game::GameState changed = base;
    change(changed);
    EXPECT_NE(stateHash(changed), stateHash(base)) << name;
  }
}

TEST(Fingerprints, EveryPixelAndThePaletteCount) {
  services::NullHost host;
  services::EmulatedClock clock(host);
  services::Screen screen(clock);
  screen.setGraphicsMode();
  const std::uint64_t blank = screenHash(screen);
  // Both corners are the same point, so one pixel changes, in the last column of the last row; a
  // hash that stops short misses it.
  screen.fillBox({639, 349}, {639, 349}, 1);
  const std::uint64_t lastPixel = screenHash(screen);
  EXPECT_NE(lastPixel, blank);
  // The pixels keep their attributes, so only the palette can move the hash here.
  screen.setPalette(15, 0);
  EXPECT_NE(screenHash(screen), lastPixel);
}

// A real run's tones, each change of one segment as a listener would hear it: a pitch, a
// length, a later start, a note become a rest.
TEST(Fingerprints, EveryToneOfTheLogCounts) {
  SimulationOptions options;
  // std::get throws if the script did not parse, which fails the test before anything runs.
  options.keys = std::get<std::vector<KeyEvent>>(parseKeyScript("1:space 1.5:space 5:f1"));
  options.untilNs = 6 * services::kNsPerSecond;
  Simulation simulation(options);
  simulation.run();
  const std::vector<sound::TimedSegment> heard = simulation.toneLog();
  // Must come before the search below, which starts at begin() + 50.
  ASSERT_GT(heard.size(), 100u);
  const std::size_t note = static_cast<std::size_t>(
      std::find_if(
          heard.begin() + 50, heard.end(),
          [](const auto& entry) { return entry.segment.kind == sound::ToneSegment::Kind::note; }) -
      heard.begin());
  // A search that finds no note gives heard.size(), which must not be used as an index.
  ASSERT_LT(note, heard.size());
  const std::pair<const char*, std::function<void(sound::TimedSegment&)>> changes[] = {
      {"a hertz higher", [](auto& e) { ++e.segment.frequencyHz; }},
      {"a tick longer", [](auto& e) { ++e.segment.ticks; }},
      {"a tick later", [](auto& e) { ++e.startTick; }},
      {"a rest", [](auto& e) { e.segment.kind = sound::ToneSegment::Kind::rest; }},
  };
  const std::uint64_t original = toneLogHash(heard);
  for (const auto& [name, change] : changes) {
    // A fresh copy, so that no change hides behind an earlier one.
    std::vector<sound::TimedSegment> changed = heard;
    change(changed[note]);
    EXPECT_NE(toneLogHash(changed), original) << name;
  }
  std::vector<sound::TimedSegment> shorter(heard.begin(), heard.end() - 1);
  EXPECT_NE(toneLogHash(shorter), original) << "one segment fewer";
}

}  // namespace
