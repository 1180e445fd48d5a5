// The machine with its sound chain and the game loaded: what every host runs, assembled once.
#pragma once

#include <cstdint>
#include <optional>

#include "game/game.h"
#include "host/common/fingerprints.h"
#include "host/common/run_start.h"
#include "services/machine.h"
#include "services/machine_host.h"
#include "sound/music_player.h"
#include "sound/playback.h"
#include "sound/tone_queue.h"

namespace host::common {

struct Emulation {
  // `host` hears of every move of the machine's clock; the time of day starts as `start` says.
  Emulation(services::MachineHost& host, RunStart runStart)
      : start(runStart), machine(host, start.startHundredths) {
    if (start.challenge) machine.timeOfDay.startAtFirstRead(start.challenge->timeOfDay);
    // What a wait must leave as it was, for the builds that check the idle skip.
    machine.clock.setStateDigest([this] {
      std::uint64_t digest = kFnvOffsetBasis;
      for (const std::uint64_t part : {stateHash(game.state()), screenHash(machine.screen),
                                       std::uint64_t{machine.random.seed()}}) {
        digest = (digest ^ part) * kFnvPrime;  // one changed part always changes the digest
      }
      return digest;
    });
  }
  Emulation(const Emulation&) = delete;
  Emulation& operator=(const Emulation&) = delete;

  const RunStart start;
  services::Machine machine;
  sound::ToneQueue toneQueue;
  sound::Playback playback{toneQueue};
  sound::MusicPlayer music{toneQueue, playback, machine.clock};
  game::Game game{machine, music};
};

}  // namespace host::common
