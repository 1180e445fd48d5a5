// Replays for the board's tests, recorded on the headless host as a player's window would.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "host/common/challenge.h"
#include "host/headless/headless_replay.h"
#include "host/headless/key_script.h"
#include "host/headless/simulation.h"
#include "host/replay/replay_file.h"

namespace board_test {

// The text of the replay of a run that starts at `startHundredths` and strikes the keys of
// `script` ("1:space 1.5:space 5:q 8:n"), stopped by the program's end or at `untilSeconds`.
inline std::string recordRun(std::uint32_t startHundredths, const std::string& script,
                             int untilSeconds = 600,
                             const std::string& challengeDay = std::string()) {
  host::headless::SimulationOptions options;
  options.start.startHundredths = startHundredths;
  if (!challengeDay.empty())
    options.start.challenge =
        host::common::practiceChallenge(*host::common::parseChallengeDay(challengeDay));
  options.keys =
      std::get<std::vector<host::common::KeyEvent>>(host::headless::parseKeyScript(script));
  options.untilNs = untilSeconds * services::kNsPerSecond;
  host::headless::Simulation simulation(options);
  const host::common::RunEnd outcome = simulation.run();
  return host::replay::formatReplay(host::replay::headlessReplay(options, simulation, outcome));
}

// A short game ended by Q, then No: no missile destroyed. Each start gives another replay.
inline std::string quitGame(std::uint32_t startHundredths) {
  return recordRun(startHundredths, "1:space 1.5:space 5:q 8:n");
}

// A challenge of `day` ended by Q at once: every player of the day who does so plays the same game.
inline std::string quitChallenge(std::uint32_t startHundredths, const std::string& day) {
  return recordRun(startHundredths, "1:space 1.5:space 5:q 8:n", 600, day);
}

// A challenge of the value `timeOfDay` (as a board draws it) ended by Q at once.
inline std::string quitDrawnChallenge(std::uint32_t startHundredths, const std::string& day,
                                      std::uint32_t timeOfDay) {
  host::headless::SimulationOptions options;
  options.start.startHundredths = startHundredths;
  options.start.challenge =
      host::common::Challenge{*host::common::parseChallengeDay(day), timeOfDay};
  options.keys = std::get<std::vector<host::common::KeyEvent>>(
      host::headless::parseKeyScript("1:space 1.5:space 5:q 8:n"));
  options.untilNs = 600 * services::kNsPerSecond;
  host::headless::Simulation simulation(options);
  const host::common::RunEnd outcome = simulation.run();
  return host::replay::formatReplay(host::replay::headlessReplay(options, simulation, outcome));
}

// A file the tree keeps, under tests/replays/.
inline std::string keptReplay(const std::string& name) {
  std::ifstream file(std::string(CIS_SOURCE_DIR) + "/tests/replays/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// shots_and_quit.replay: one missile destroyed before the Q.
inline constexpr int kShotsAndQuitScore = 1;

}  // namespace board_test
