// The whole program on the headless host: one virtual clock that runs the playback ticks and
// delivers scripted key events as it passes them. Same options, same run, bit for bit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "host/common/challenge.h"
#include "host/common/run_end.h"
#include "host/common/run_start.h"
#include "host/headless/key_script.h"
#include "services/machine.h"
#include "sound/timed_segment.h"

namespace host::headless {

inline constexpr std::uint32_t kNoonHundredths = 12 * 60 * 60 * 100;

struct SimulationOptions {
  // The time of day when the program starts, and the day's challenge if it is one (the first
  // game's seed then reads the challenge's time of day).
  common::RunStart start{kNoonHundredths, std::nullopt};
  std::vector<common::KeyEvent> keys;
  services::EmulatedNs untilNs = 600 * services::kNsPerSecond;
  // Where the game can only wait for a key, emulated time jumps to just before the next one;
  // off, it passes one read at a time. Either way every key is seen at the same instant.
  bool skipIdleWaits = true;
};

// A game whose play ended (and whose game-over notice followed): when, and its counts then. The
// count then is the game's score: F1 still fires over the notice and may hit the missile left
// standing there, but the game was over.
struct GameOver {
  services::EmulatedNs atNs = 0;
  float missilesDestroyed = 0;
  float peopleLeft = 0;  // 0 when the people were lost, more after a quit
};

class Simulation {
 public:
  explicit Simulation(SimulationOptions options);
  ~Simulation();

  // Runs the program from its entry until it ends or until the time limit. Once per Simulation.
  // Stopped by the limit, its end's time is the limit itself: the ticks and keys delivered and
  // the sound rendered end there, though the service call that crossed it has done its work.
  common::RunEnd run();

  // Called on every move of the emulated clock, after ticks and keys are delivered.
  void setObserver(std::function<void(const Simulation&)> observer);
  // Told what the game takes (see services/input_listener.h); set before run().
  void setInputListener(services::InputListener* listener);

  const services::Machine& machine() const;
  const services::Screen& screen() const { return machine().screen; }
  const game::GameState& state() const;
  services::EmulatedNs nowNs() const { return machine().clock.nowNs(); }
  // Every segment as playback took it, with the tick (from the program's start) it began at.
  const std::vector<sound::TimedSegment>& toneLog() const;
  // Every game whose play ended so far, in order.
  const std::vector<GameOver>& gamesOver() const;
  // When the run stopped: the time limit itself when it stopped there, else the clock's time at
  // the program's end. Before the run is over, now.
  services::EmulatedNs stopNs() const;
  // The speaker from the program's start to the stop (before that, to now), 48 kHz mono.
  std::vector<std::int16_t> renderAudio() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::headless
