// The name of a run's first game by what the game did, whatever else the file holds: how its
// seed came (a challenge's day and value, or an open game's seed), every handler that ran and
// every key read, each at its instant counted from that seed, and how the game ended. Two files
// that play the same first game give the same key; described in docs/replay-format.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/common/challenge.h"
#include "host/headless/simulation.h"
#include "services/emulated_clock.h"
#include "services/input_listener.h"

namespace host::replay {

// Listens to a run from its start (Simulation::setInputListener) and folds in what its first
// game took, up to the end of its play.
class FirstGameRecorder final : public services::InputListener {
 public:
  // `clock` gives each instant; `challenge` is the run's; `gamesOver` is the simulation's
  // list, whose first entry ends the first game (what the game takes after that belongs to no
  // key).
  FirstGameRecorder(const services::EmulatedClock& clock,
                    std::optional<common::Challenge> challenge,
                    const std::vector<headless::GameOver>& gamesOver);

  void seeded(std::uint32_t seed) override;
  void handlerStarts(int trapNumber) override;
  void keyRead(std::string_view key) override;

  // 32 lowercase hexadecimal digits; empty when no game had its play end.
  std::string key() const;

 private:
  enum class Taken : std::uint8_t { handler = 'h', read = 'r' };
  bool firstGameOver() const { return !gamesOver_->empty(); }
  void add(std::string_view bytes);
  void addNumber(std::uint64_t value, int bytes);
  void addTaken(Taken kind, services::EmulatedNs atNs, std::string_view what);

  const services::EmulatedClock* clock_;
  std::optional<common::Challenge> challenge_;
  const std::vector<headless::GameOver>* gamesOver_;
  std::optional<services::EmulatedNs> seedNs_;  // the first game's start
  // Handlers that ran between the traps' binding and the seed, kept until the start is known.
  std::vector<std::pair<services::EmulatedNs, int>> beforeSeed_;
  std::uint64_t hashes_[2];
};

}  // namespace host::replay
