// A player who watches the game and aims: for the missiles it takes on, it steers the cursor
// toward the missile and fires once the missile lies within the hit test's reach, so that runs
// of whole games pass through interceptions as often as through impacts. It plays on a machine
// of its own, since its keys depend on what the game does; the ticks run on the hosts' timeline.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game_over.h"
#include "game/game_state.h"
#include "game/lasers.h"
#include "host/common/emulation.h"
#include "host/common/key_event.h"
#include "host/common/timeline.h"
#include "services/emulated_time.h"
#include "services/machine_host.h"
#include "services/program_end.h"
#include "tests/soak/key_presses.h"

namespace invariants {

class AimingPlayer {
 public:
  // `aimPercent`: the share of missiles it takes on; `playAgainPercent`: how often it answers y.
  AimingPlayer(std::uint32_t seed, int aimPercent, int playAgainPercent, int gamesAtMost)
      : random_(seed),
        aimPercent_(aimPercent),
        playAgainPercent_(playAgainPercent),
        gamesAtMost_(gamesAtMost) {}

  // The key it strikes now, if any, having looked at the state and the text position.
  std::optional<std::string_view> look(const game::GameState& s, const services::Screen& screen,
                                       services::EmulatedNs nowNs) {
    if (nowNs < nextLookNs_) return std::nullopt;
    nextLookNs_ = nowNs + std::uniform_int_distribution<services::EmulatedNs>(
                              10 * services::kNsPerMs, 40 * services::kNsPerMs)(random_);
    // The title's waits: before the game's first missile is placed, any key goes on.
    if (s.missileSpeed == 0) return "space";
    // The question after a game: the notice has been written up to its end.
    const game::NoticeLine& question = game::kGameOverNotice.back();
    if (screen.textRow() == question.row &&
        screen.textColumn() == question.column + static_cast<int>(question.text.size()) &&
        s.lastKey.empty()) {
      ++gamesPlayed_;
      const bool again = gamesPlayed_ < gamesAtMost_ && percent() < playAgainPercent_;
      return again ? "y" : "n";
    }
    if (s.peopleLeft <= 0) return std::nullopt;
    if (s.missileX != targetX_ || s.missileSpeed != targetSpeed_) {  // a new missile
      targetX_ = s.missileX;
      targetSpeed_ = s.missileSpeed;
      aiming_ = percent() < aimPercent_;
    }
    if (!aiming_) return std::nullopt;
    if (game::isHit(s.cursorX, s.cursorY, s.missileX, s.missileY)) return "f1";
    // Toward where the missile will be one step on, the larger distance first.
    const float dx = s.missileX - s.cursorX;
    const float dy = s.missileY + s.missileSpeed - s.cursorY;
    if (std::abs(dx) > 4 && std::abs(dx) / 8 >= std::abs(dy) / 5) return dx < 0 ? "left" : "right";
    if (std::abs(dy) > 2.5f) return dy < 0 ? "up" : "down";
    return std::nullopt;
  }

 private:
  int percent() { return std::uniform_int_distribution<int>(0, 99)(random_); }

  std::mt19937 random_;
  int aimPercent_;
  int playAgainPercent_;
  int gamesAtMost_;
  int gamesPlayed_ = 0;
  services::EmulatedNs nextLookNs_ = 0;
  float targetX_ = -1;
  float targetSpeed_ = -1;
  bool aiming_ = false;
};

// The whole program with an aiming player at the keys. `observe` sees the state after every move
// of the clock and may unwind the run by throwing.
class AimingRun final : public services::MachineHost {
 public:
  enum class End { exit, error, limit };

  AimingRun(AimingPlayer player, std::uint32_t startHundredths, services::EmulatedNs limitNs,
            std::function<void(const game::GameState&, services::EmulatedNs)> observe)
      : player_(std::move(player)),
        limitNs_(limitNs),
        observe_(std::move(observe)),
        emulation_(*this, host::common::RunStart{startHundredths, std::nullopt}) {}

  End run() {
    try {
      emulation_.game.run();
    } catch (const services::ProgramEnd& end) {
      return end.exitCode == 0 && end.message.empty() ? End::exit : End::error;
    } catch (const LimitReached&) {
      return End::limit;
    }
  }

  void timeAdvanced(services::EmulatedNs nowNs) override {
    timeline_.runTo(
        nowNs, [this](std::int64_t) { emulation_.playback.tick(); },
        [](const host::common::KeyEvent&) {});
    const game::GameState& state = emulation_.game.state();
    if (observe_) observe_(state, nowNs);
    if (const auto key = player_.look(state, emulation_.machine.screen, nowNs)) strike(*key);
    if (nowNs >= limitNs_) throw LimitReached{};
  }

 private:
  struct LimitReached {};

  void strike(std::string_view key) {
    auto known = presses_.find(key);
    if (known == presses_.end()) known = presses_.emplace(key, pressBytes(key)).first;
    host::common::deliverKey(emulation_.machine.keyboard, known->second, std::nullopt);
  }

  AimingPlayer player_;
  services::EmulatedNs limitNs_;
  std::function<void(const game::GameState&, services::EmulatedNs)> observe_;
  std::map<std::string_view, std::vector<std::uint8_t>> presses_;
  host::common::Timeline timeline_{{}};  // the ticks alone: the player's keys come as it looks
  host::common::Emulation emulation_;
};

}  // namespace invariants
