// Plays runs on the headless host and prints what they leave behind, so that the native build
// and the WebAssembly build (under node) can be compared line for line:
//   run-parity verify FILE...   each recorded run replays to its recorded end
//   run-parity trace FILE...    the trace of the game's state along each recorded run
//   run-parity soak SEED GAMES  the trace along random runs drawn from SEED
//   run-parity draws            a missile's speed and loss for every value the generator gives
// A trace line folds the state's fingerprint at every move of the emulated clock, so two builds
// print the same lines only if every value the game stored came out the same.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "game/context.h"
#include "host/common/fingerprints.h"
#include "host/headless/headless_replay.h"
#include "host/headless/simulation.h"
#include "host/replay/replay_file.h"
#include "services/pc_keys.h"
#include "services/time_of_day.h"

namespace {

using host::common::KeyEvent;
using host::headless::Simulation;
using host::headless::SimulationOptions;

constexpr int kExitBadUsage = 2;
// A checkpoint line every this many moves of the clock: a difference shows where it began.
constexpr std::uint64_t kMovesPerLine = 1 << 16;

struct Trace {
  std::uint64_t moves = 0;
  std::uint64_t hash = host::common::kFnvOffsetBasis;
};

void printTrace(const std::string& name, SimulationOptions options) {
  Simulation simulation(std::move(options));
  Trace trace;
  simulation.setObserver([&](const Simulation& s) {
    const std::uint64_t state = host::common::stateHash(s.state());
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
      bytes[i] = static_cast<std::uint8_t>(state >> (8 * i));
    trace.hash = host::common::fnv1a64(bytes, trace.hash);
    if (++trace.moves % kMovesPerLine == 0) {
      std::printf("%s move %llu at %lld ns: %016llx\n", name.c_str(),
                  static_cast<unsigned long long>(trace.moves), static_cast<long long>(s.nowNs()),
                  static_cast<unsigned long long>(trace.hash));
    }
  });
  const host::common::RunEnd outcome = simulation.run();
  std::printf("%s end %lld ns after %llu moves: trace %016llx screen %016llx state %016llx\n",
              name.c_str(), static_cast<long long>(outcome.atNs),
              static_cast<unsigned long long>(trace.moves),
              static_cast<unsigned long long>(trace.hash),
              static_cast<unsigned long long>(host::common::screenHash(simulation.screen())),
              static_cast<unsigned long long>(host::common::stateHash(simulation.state())));
}

// A random run: a time of day, then keys that pass the titles, steer, fire, quit and answer
// the question, at random instants.
SimulationOptions randomRun(std::mt19937& random) {
  // Raw draws only: the standard's distributions differ between libraries.
  const auto draw = [&random](std::uint32_t bound) { return random() % bound; };
  namespace pc_key = services::pc_key;
  // Mostly steering and shots; a quit or an answer now and then, so that runs last long.
  const services::PcKey keys[] = {
      pc_key::kKeypadUp,   pc_key::kKeypadDown, pc_key::kKeypadLeft, pc_key::kKeypadRight,
      pc_key::kKeypadUp,   pc_key::kKeypadDown, pc_key::kKeypadLeft, pc_key::kKeypadRight,
      pc_key::kKeypadUp,   pc_key::kKeypadDown, pc_key::kKeypadLeft, pc_key::kKeypadRight,
      pc_key::kF1,         pc_key::kF1,         pc_key::kF1,         pc_key::kF1,
      pc_key::kF1,         pc_key::kF1,         pc_key::kSpace,      pc_key::kSpace,
      pc_key::kKeypadUp,   pc_key::kKeypadDown, pc_key::kKeypadLeft, pc_key::kKeypadRight,
      pc_key::kF1,         pc_key::kF1,         pc_key::kF1,         pc_key::kSpace,
      pc_key::letter('y'), pc_key::letter('q'), pc_key::letter('n'), pc_key::kGreyUp,
  };
  SimulationOptions options;
  options.start.startHundredths = draw(services::kHundredthsPerDay);
  options.untilNs = 300 * services::kNsPerSecond;
  services::EmulatedNs atNs = 0;
  while (true) {
    atNs += (20 + draw(400)) * services::kNsPerMs;
    if (atNs >= options.untilNs) break;
    services::PcKey key = keys[draw(std::size(keys))];
    // A quit or an answer only one time in eight that it is drawn.
    if ((key == pc_key::letter('q') || key == pc_key::letter('n')) && draw(8) != 0) {
      key = pc_key::kF1;
    }
    std::vector<std::uint8_t> bytes;
    for (const bool down : {true, false}) {
      const services::KeyCodeBytes stroke = services::keyBytes(key, down);
      bytes.insert(bytes.end(), stroke.bytes.begin(), stroke.bytes.begin() + stroke.count);
    }
    options.keys.emplace_back(atNs, host::common::ScanBytes(bytes));
  }
  return options;
}

// The recorded run in `path`; none, with the reason on standard error, if it cannot be read.
std::optional<host::replay::Replay> readReplay(const char* path) {
  auto read = host::replay::readReplayFile(path);
  if (const auto* error = std::get_if<host::replay::ReplayError>(&read)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    return std::nullopt;
  }
  return std::get<host::replay::Replay>(std::move(read));
}

// The generator gives k / 2^24 for every 24-bit k: the speed floor(5u) + 3 and the loss
// floor(4u + 1) of each, in the game's arithmetic, folded into one fingerprint.
void printDraws() {
  std::uint64_t hash = host::common::kFnvOffsetBasis;
  for (std::uint32_t k = 0; k < (1U << 24); ++k) {
    const float u = static_cast<float>(k) / 16'777'216.0F;
    const float values[] = {game::single(std::floor(5 * game::wide(u)) + 3),
                            game::single(std::floor(4 * game::wide(u) + 1))};
    for (const float value : values) {
      std::uint8_t bytes[sizeof value];
      std::memcpy(bytes, &value, sizeof value);
      hash = host::common::fnv1a64(bytes, hash);
    }
  }
  std::printf("draws: %016llx\n", static_cast<unsigned long long>(hash));
}

int verify(const std::vector<const char*>& paths) {
  int status = 0;
  for (const char* path : paths) {
    const auto replay = readReplay(path);
    if (!replay) return kExitBadUsage;
    const host::replay::ReplayCheck check = host::replay::playReplay(*replay).check;
    if (check.matches()) {
      std::printf("%s: replay matches\n", path);
    } else {
      std::printf("%s: replay differs in %s\n", path, check.differences().c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<const char*> args(argv + 1, argv + argc);
  const std::string_view command = args.empty() ? "" : args[0];
  const std::vector<const char*> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (command == "verify" && !rest.empty()) return verify(rest);
  if (command == "trace" && !rest.empty()) {
    for (const char* path : rest) {
      const auto replay = readReplay(path);
      if (!replay) return kExitBadUsage;
      printTrace(path, host::replay::simulationOptionsOf(*replay));
    }
    return 0;
  }
  if (command == "draws" && rest.empty()) {
    printDraws();
    return 0;
  }
  if (command == "soak" && rest.size() == 2) {
    std::mt19937 random(static_cast<std::uint32_t>(std::stoul(rest[0])));
    const int games = std::stoi(rest[1]);
    for (int game = 0; game < games; ++game) {
      printTrace("game " + std::to_string(game), randomRun(random));
    }
    return 0;
  }
  std::fprintf(stderr,
               "usage: run-parity verify FILE... | trace FILE... | soak SEED GAMES | draws\n");
  return kExitBadUsage;
}
