// The headless host: one virtual clock that runs the playback ticks and delivers the scripted keys.
#include "host/headless/simulation.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "host/common/emulation.h"
#include "host/common/timeline.h"
#include "services/program_end.h"
#include "sound/sample_clock.h"
#include "sound/tone_render.h"

namespace host::headless {

struct Simulation::Impl final : services::MachineHost {
  explicit Impl(SimulationOptions o)
      : options(std::move(o)),
        timeline(std::move(options.keys)),  // held there alone
        emulation(*this, options.start) {
    // One game holds a few thousand segments a minute; a reserve keeps most runs from reallocating.
    log.reserve(1 << 14);
    emulation.game.setPlayEndedListener([this](const game::GameState& state) {
      gamesOver.push_back(
          {emulation.machine.clock.nowNs(), state.missilesDestroyed, state.peopleLeft});
    });
  }

  // Ticks and keys up to `nowNs` but never past the time limit, then the observer; at the limit
  // the run stops.
  void timeAdvanced(services::EmulatedNs nowNs) override {
    runTimelineTo(nowNs < options.untilNs ? nowNs : options.untilNs);
    if (observer) observer(*owner);
    if (nowNs >= options.untilNs) throw common::RunStopped{options.untilNs};
  }

  // The next scripted key, or the time limit: nothing else can reach the game before them.
  services::EmulatedNs waitForNextEvent(services::EmulatedNs nowNs) override {
    if (!options.skipIdleWaits) return nowNs;
    return std::min(timeline.nextKeyNs(), options.untilNs);
  }

  void timeSkipped(services::EmulatedNs nowNs) override {
    runTimelineTo(nowNs);
    if (observer) observer(*owner);
  }

  void runTimelineTo(services::EmulatedNs horizonNs) {
    timeline.runTo(
        horizonNs,
        [this](std::int64_t tick) {
          if (const auto segment = emulation.playback.tick())
            log.push_back(sound::TimedSegment{tick, *segment});
        },
        [this](const common::KeyEvent& event) {
          common::deliverKey(emulation.machine.keyboard, event);
        });
  }

  SimulationOptions options;
  common::Timeline timeline;
  common::Emulation emulation;
  std::vector<sound::TimedSegment> log;
  std::vector<GameOver> gamesOver;
  std::function<void(const Simulation&)> observer;
  const Simulation* owner = nullptr;
  bool ran = false;
  std::optional<services::EmulatedNs> stopNs;  // set when the run is over
};

Simulation::Simulation(SimulationOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->owner = this;
}

Simulation::~Simulation() = default;

common::RunEnd Simulation::run() {
  assert(!impl_->ran && "a Simulation runs once");
  impl_->ran = true;
  common::RunEnd end;
  try {
    impl_->emulation.game.run();
  } catch (const common::RunStopped& stop) {
    end = {common::EndKind::until, 0, {}, stop.atNs};
  } catch (const services::ProgramEnd& programEnd) {
    end = common::programEnded(programEnd, nowNs());
  }
  impl_->stopNs = end.atNs;
  return end;
}

void Simulation::setObserver(std::function<void(const Simulation&)> observer) {
  impl_->observer = std::move(observer);
}

void Simulation::setInputListener(services::InputListener* listener) {
  impl_->emulation.machine.setInputListener(listener);
}

const services::Machine& Simulation::machine() const {
  return impl_->emulation.machine;
}
const game::GameState& Simulation::state() const {
  return impl_->emulation.game.state();
}
const std::vector<sound::TimedSegment>& Simulation::toneLog() const {
  return impl_->log;
}

const std::vector<GameOver>& Simulation::gamesOver() const {
  return impl_->gamesOver;
}

services::EmulatedNs Simulation::stopNs() const {
  return impl_->stopNs.value_or(nowNs());
}

std::vector<std::int16_t> Simulation::renderAudio() const {
  return sound::renderTimedSegments(impl_->log, sound::samplesIn(stopNs()));
}

}  // namespace host::headless
