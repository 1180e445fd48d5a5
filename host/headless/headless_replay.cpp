// Turns a headless run into a replay and back, and plays a replay to its result.
#include "host/headless/headless_replay.h"

#include <cassert>
#include <utility>

#include "host/common/fingerprints.h"
#include "host/headless/first_game_key.h"

namespace host::replay {

using common::EndKind;

// Carries runs between the simulation and the replay. headlessResult reduces a finished simulation
// to its end and three hashes; recording and playing both go through it, so the two sides are
// compared on the same fingerprints. The options functions lead the other way, from a replay to a
// run, and playReplay does the whole round.
RunResult headlessResult(const headless::Simulation& simulation, const common::RunEnd& end) {
  return {end, common::screenHash(simulation.screen()), common::stateHash(simulation.state()),
          common::toneLogHash(simulation.toneLog())};
}

Replay headlessReplay(const headless::SimulationOptions& options,
                      const headless::Simulation& simulation, const common::RunEnd& end) {
  assert(end.kind != EndKind::error);
  // The clock hands out every key due by its last move, which is the stop: the keys after it
  // never reached the game.
  std::vector<common::KeyEvent> delivered;
  for (const common::KeyEvent& key : options.keys) {
    // Breaking at the first late key relies on time order. With a stop at 5 s, a key at 5 s is
    // kept and one at 6 s ends the loop.
    if (key.atNs > end.atNs) break;
    delivered.push_back(key);
  }
  return recordReplay(options.start, std::move(delivered), headlessResult(simulation, end));
}

headless::SimulationOptions simulationOptionsOf(const Replay& replay) {
  ReplayFeed feed = feedOf(replay);
  headless::SimulationOptions options;
  options.start = feed.start;
  options.keys = std::move(feed.keys);
  options.untilNs = feed.untilNs;
  return options;
}

headless::SimulationOptions takeSimulationOptions(Replay& replay) {
  std::vector<common::KeyEvent> keys = std::move(replay.keys);
  // A moved-from vector has unspecified contents, so it is emptied before simulationOptionsOf
  // reads the replay.
  replay.keys.clear();
  headless::SimulationOptions options = simulationOptionsOf(replay);
  options.keys = std::move(keys);
  return options;
}

PlayedReplay playReplay(const Replay& replay) {
  headless::Simulation simulation(simulationOptionsOf(replay));
  // Holds pointers into `simulation`, so it must not outlive it.
  FirstGameRecorder firstGame(simulation.machine().clock, replay.start.challenge,
                              simulation.gamesOver());
  simulation.setInputListener(&firstGame);
  const common::RunEnd end = simulation.run();
  simulation.setInputListener(nullptr);
  PlayedReplay played;
  played.result = headlessResult(simulation, end);
  played.check = checkReplay(replay, played.result);
  if (!simulation.gamesOver().empty()) played.firstGameOver = simulation.gamesOver().front();
  played.firstGameKey = firstGame.key();
  return played;
}

}  // namespace host::replay
