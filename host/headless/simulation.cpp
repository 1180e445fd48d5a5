// STUB
#include "host/headless/simulation.h"

#include "game/game.h"
#include "services/program_end.h"
#include "sound/music_player.h"

namespace host::headless {

struct Simulation::Impl final : services::MachineHost {
  explicit Impl(SimulationOptions o)
      : options(std::move(o)), machine(*this, options.startHundredths), playback(queue),
        music(queue, playback, machine.clock), game(machine, music) {}
  void timeAdvanced(services::EmulatedNs) override {}
  SimulationOptions options;
  services::Machine machine;
  sound::ToneQueue queue;
  sound::Playback playback;
  sound::MusicPlayer music;
  game::Game game;
  std::vector<LoggedSegment> log;
  std::function<void(const Simulation&)> observer;
};

Simulation::Simulation(SimulationOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Simulation::~Simulation() = default;
RunOutcome Simulation::run() {
  try {
    impl_->game.run();
  } catch (const services::ProgramEnd& end) {
    return RunOutcome{end.message.empty() ? StopReason::exit : StopReason::error, end.exitCode,
                      end.message, nowNs()};
  }
}
void Simulation::setObserver(std::function<void(const Simulation&)> o) { impl_->observer = std::move(o); }
const services::Machine& Simulation::machine() const { return impl_->machine; }
const game::GameState& Simulation::state() const { return impl_->game.state(); }
const std::vector<LoggedSegment>& Simulation::toneLog() const { return impl_->log; }
std::vector<std::int16_t> Simulation::renderAudio() const { return {}; }

}  // namespace host::headless
