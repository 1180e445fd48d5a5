// The soak: a thousand whole games, most on the headless host with random presses at random
// times, some played by a player who aims at the missile; each played to its end and answered,
// the game's invariants checked after every move of the clock, and the memory in use compared
// between the early games and the last. The first broken invariant stops it, named.
//
// CIS_SOAK_GAMES sets the number of games; the sanitizer builds play fewer by default.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "host/headless/key_script.h"
#include "host/headless/simulation.h"
#include "services/time_of_day.h"
#include "tests/soak/aiming_player.h"
#include "tests/soak/game_invariants.h"
#include "tests/soak/key_presses.h"

namespace {

using host::common::EndKind;
using host::common::RunEnd;
using host::headless::Simulation;
using services::EmulatedNs;
using services::kNsPerMs;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::int64_t kDefaultGames = kSanitized ? 100 : 1000;
constexpr std::int64_t kEarlyGames = 10;
// A run holds one game or a few (a y at the game-over question starts the next); none comes near
// this, since a game without a quit ends after at most 40 impacts.
constexpr EmulatedNs kRunLimitNs = 30 * 60 * services::kNsPerSecond;

std::int64_t gamesToPlay() {
  if (const char* text = std::getenv("CIS_SOAK_GAMES")) return std::max(1L, std::atol(text));
  return kDefaultGames;
}

// The key script of one run: a press every 10-400 ms, mostly the game's own keys, with F1 more
// or less often from run to run (random shots seldom hit, so some runs shoot without pause). In
// three runs of four a q or Q comes now and then (every 30 s on average); in the rest only the
// impacts end a game. The first keys end the title's waits, and any key but y answers the
// play-again question.
std::string randomKeyScript(std::uint32_t seed) {
  std::mt19937 random(seed);
  const bool quits = std::uniform_int_distribution<int>(0, 3)(random) != 0;
  constexpr std::array<int, 3> kFirePercents = {15, 30, 70};
  const int firePercent = kFirePercents[std::uniform_int_distribution<std::size_t>(0, 2)(random)];
  std::uniform_int_distribution<EmulatedNs> delayMs(10, 400);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> arrowKey(0, invariants::kArrowKeys.size() - 1);
  std::uniform_int_distribution<std::size_t> otherKey(0, invariants::kOtherKeys.size() - 1);
  std::string script;
  for (EmulatedNs atMs = 0; atMs * kNsPerMs < kRunLimitNs; atMs += delayMs(random)) {
    const int roll = percent(random);
    std::string_view key;
    if (quits && roll == 0)
      key = percent(random) < 50 ? "q" : "Q";
    else if (roll < 20)
      key = invariants::kOtherKeys[otherKey(random)];
    else if (percent(random) < firePercent)
      key = "f1";
    else
      key = invariants::kArrowKeys[arrowKey(random)];
    script += std::to_string(atMs / 1000) + "." + std::to_string(1000 + atMs % 1000).substr(1) +
              ":" + std::string(key) + " ";
  }
  return script;
}

struct RunReport {
  bool aimed = false;  // played by an aiming player
  std::int64_t games = 0;
  std::int64_t gamesLost = 0;
  std::int64_t missilesDestroyed = 0;
  std::int64_t checks = 0;
  std::string fault;  // empty when the run was sound
};

// Unwinds a run at its first broken invariant.
struct InvariantBroken {
  std::string what;
};

// What a run's invariants counted, and its fault named after the run.
void finishReport(RunReport& report, const invariants::GameInvariants& invariants,
                  std::uint32_t seed) {
  report.games = invariants.gamesStarted();
  report.gamesLost = invariants.gamesLost();
  report.missilesDestroyed = invariants.missilesDestroyed();
  report.checks = invariants.checks();
  if (report.fault.empty() && report.games == 0) report.fault = "no game reached play";
  if (!report.fault.empty()) report.fault = "run " + std::to_string(seed) + ": " + report.fault;
}

std::string brokenAt(const std::string& what, EmulatedNs nowNs) {
  return what + " at " + std::to_string(nowNs / kNsPerMs) + " ms";
}

RunReport playScriptedRun(std::uint32_t seed) {
  RunReport report;
  auto keys = host::headless::parseKeyScript(randomKeyScript(seed));
  if (const auto* error = std::get_if<host::headless::KeyScriptError>(&keys)) {
    report.fault = "the key script was refused: " + error->message;
    return report;
  }
  host::headless::SimulationOptions options;
  options.keys = std::get<std::vector<host::common::KeyEvent>>(std::move(keys));
  options.untilNs = kRunLimitNs;
  Simulation simulation(std::move(options));
  invariants::GameInvariants invariants;
  simulation.setObserver([&invariants](const Simulation& sim) {
    if (auto broken = invariants.check(sim.state()))
      throw InvariantBroken{brokenAt(*broken, sim.nowNs())};
  });
  try {
    const RunEnd outcome = simulation.run();
    if (outcome.kind == EndKind::error)
      report.fault = "run-time error: " + outcome.message;
    else if (outcome.kind == EndKind::until)
      report.fault = "the run never ended";
    else if (outcome.exitCode != 0)
      report.fault = "exit code " + std::to_string(outcome.exitCode);
  } catch (const InvariantBroken& broken) {
    report.fault = broken.what;
  }
  finishReport(report, invariants, seed);
  return report;
}

// A run of one to three games by a player who takes on some share of the missiles, at a time of
// day of its own.
RunReport playAimingRun(std::uint32_t seed) {
  RunReport report;
  report.aimed = true;
  std::mt19937 random(seed);
  constexpr std::array<int, 3> kAimPercents = {30, 55, 80};
  const int aimPercent = kAimPercents[std::uniform_int_distribution<std::size_t>(0, 2)(random)];
  const auto startHundredths =
      std::uniform_int_distribution<std::uint32_t>(0, services::kHundredthsPerDay - 1)(random);
  invariants::GameInvariants invariants;
  invariants::AimingRun run(invariants::AimingPlayer(seed, aimPercent, 50, 3), startHundredths,
                            kRunLimitNs, [&invariants](const game::GameState& s, EmulatedNs nowNs) {
                              if (auto broken = invariants.check(s))
                                throw InvariantBroken{brokenAt(*broken, nowNs)};
                            });
  try {
    switch (run.run()) {
      case invariants::AimingRun::End::exit:
        break;
      case invariants::AimingRun::End::error:
        report.fault = "run-time error";
        break;
      case invariants::AimingRun::End::limit:
        report.fault = "the run never ended";
        break;
    }
  } catch (const InvariantBroken& broken) {
    report.fault = broken.what;
  }
  finishReport(report, invariants, seed);
  return report;
}

// One run in four has an aiming player; the rest press keys at random.
RunReport playRun(std::uint32_t seed) {
  return seed % 4 == 3 ? playAimingRun(seed) : playScriptedRun(seed);
}

struct Memory {
  std::int64_t heapInUseBytes = 0;
  std::int64_t residentBytes = 0;
};

Memory memoryNow() {
  Memory memory;
  malloc_trim(0);  // hand freed pages back first, so that the resident size follows what is in use
  const struct mallinfo2 heap = mallinfo2();  // every arena of the allocator
  memory.heapInUseBytes = static_cast<std::int64_t>(heap.uordblks + heap.hblkhd);
  std::ifstream statm("/proc/self/statm");
  std::int64_t sizePages = 0, residentPages = 0;
  statm >> sizePages >> residentPages;
  memory.residentBytes = residentPages * sysconf(_SC_PAGESIZE);
  return memory;
}

// Runs on every core until `games` games have been played; measures the memory twice, after the
// early games and at the end, each time with every worker idle between two runs.
class Soak {
 public:
  explicit Soak(std::int64_t games) : games_(games) {}

  void run() {
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::barrier phaseEnd(static_cast<std::ptrdiff_t>(workers), [this]() noexcept {
      const bool firstPhase = phasesDone_++ == 0;
      (firstPhase ? early_ : late_) = memoryNow();
      (firstPhase ? gamesAtEarly_ : gamesAtLate_) = played_.load();
    });
    std::vector<std::jthread> pool;
    for (unsigned i = 0; i < workers; ++i) {
      pool.emplace_back([&] {
        playUntil(std::min(kEarlyGames, games_));
        phaseEnd.arrive_and_wait();
        playUntil(games_);
        phaseEnd.arrive_and_wait();
      });
    }
  }

  std::int64_t games() const { return played_; }
  std::int64_t runs() const { return nextSeed_; }
  std::int64_t checks() const { return checks_; }
  std::int64_t gamesLost() const { return lost_; }
  std::int64_t missilesDestroyed() const { return destroyed_; }
  // Of the games and the missiles destroyed, those of the aiming players.
  std::int64_t aimingGames() const { return aimingGames_; }
  std::int64_t aimedDestroyed() const { return aimedDestroyed_; }
  const std::vector<std::string>& faults() const { return faults_; }
  Memory early() const { return early_; }
  Memory late() const { return late_; }
  std::int64_t gamesAtEarly() const { return gamesAtEarly_; }
  std::int64_t gamesAtLate() const { return gamesAtLate_; }

 private:
  // Every run ends at its own time limit, and a run that plays no game is a fault: the soak stops
  // at its first fault, which it names, however few games were played by then.
  void playUntil(std::int64_t games) {
    while (played_.load() < games && !failed_.load()) {
      const RunReport report = playRun(static_cast<std::uint32_t>(nextSeed_++));
      played_ += report.games;
      lost_ += report.gamesLost;
      destroyed_ += report.missilesDestroyed;
      if (report.aimed) {
        aimingGames_ += report.games;
        aimedDestroyed_ += report.missilesDestroyed;
      }
      checks_ += report.checks;
      if (!report.fault.empty()) {
        const std::lock_guard lock(faultsMutex_);
        faults_.push_back(report.fault);
        failed_.store(true);
      }
    }
  }

  const std::int64_t games_;
  std::atomic<std::int64_t> played_{0};
  std::atomic<std::int64_t> nextSeed_{0};
  std::atomic<std::int64_t> checks_{0};
  std::atomic<std::int64_t> lost_{0};
  std::atomic<std::int64_t> destroyed_{0};
  std::atomic<std::int64_t> aimingGames_{0};
  std::atomic<std::int64_t> aimedDestroyed_{0};
  std::atomic<bool> failed_{false};
  std::mutex faultsMutex_;
  std::vector<std::string> faults_;
  int phasesDone_ = 0;
  Memory early_, late_;
  std::int64_t gamesAtEarly_ = 0, gamesAtLate_ = 0;
};

TEST(Soak, ThousandGamesKeepTheirInvariantsAndTheirMemory) {
  Soak soak(gamesToPlay());
  soak.run();

  std::printf(
      "soak: %lld games in %lld runs (%lld lost on people, the rest quit), %lld missiles "
      "destroyed (%lld in the %lld games of aiming players), %lld states checked\n",
      static_cast<long long>(soak.games()), static_cast<long long>(soak.runs()),
      static_cast<long long>(soak.gamesLost()), static_cast<long long>(soak.missilesDestroyed()),
      static_cast<long long>(soak.aimedDestroyed()), static_cast<long long>(soak.aimingGames()),
      static_cast<long long>(soak.checks()));
  std::printf(
      "soak: after %lld games heap %lld B, resident %lld B; after %lld games heap %lld B, "
      "resident %lld B\n",
      static_cast<long long>(soak.gamesAtEarly()),
      static_cast<long long>(soak.early().heapInUseBytes),
      static_cast<long long>(soak.early().residentBytes),
      static_cast<long long>(soak.gamesAtLate()),
      static_cast<long long>(soak.late().heapInUseBytes),
      static_cast<long long>(soak.late().residentBytes));
  RecordProperty("games", std::to_string(soak.games()));
  RecordProperty("runs", std::to_string(soak.runs()));
  RecordProperty("checkedStates", std::to_string(soak.checks()));
  RecordProperty("heapEarlyBytes", std::to_string(soak.early().heapInUseBytes));
  RecordProperty("heapLateBytes", std::to_string(soak.late().heapInUseBytes));
  RecordProperty("residentEarlyBytes", std::to_string(soak.early().residentBytes));
  RecordProperty("residentLateBytes", std::to_string(soak.late().residentBytes));

  for (std::size_t i = 0; i < std::min<std::size_t>(soak.faults().size(), 10); ++i)
    ADD_FAILURE() << soak.faults()[i];
  ASSERT_TRUE(soak.faults().empty()) << soak.faults().size() << " runs went wrong";
  EXPECT_GE(soak.games(), gamesToPlay());
  // Both ends of a game were reached, and shots hit: the presses played the game.
  EXPECT_GT(soak.gamesLost(), 0);
  EXPECT_LT(soak.gamesLost(), soak.games());
  EXPECT_GT(soak.missilesDestroyed(), 0);
  // A player who aims intercepts many a missile in every game.
  EXPECT_GE(soak.aimedDestroyed(), 3 * soak.aimingGames());

  // The sanitizers' allocators keep freed memory aside and report no heap; LeakSanitizer checks
  // those builds instead.
  if (!kSanitized) {
    constexpr std::int64_t kHeapSlackBytes = 1 << 20;       // a leak of 1 KiB a game shows
    constexpr std::int64_t kResidentSlackBytes = 64 << 20;  // a leaked screen a game would not fit
    EXPECT_LE(soak.late().heapInUseBytes, soak.early().heapInUseBytes + kHeapSlackBytes);
    EXPECT_LE(soak.late().residentBytes, soak.early().residentBytes + kResidentSlackBytes);
  }
}

}  // namespace
