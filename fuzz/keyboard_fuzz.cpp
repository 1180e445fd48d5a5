// Fuzzes the keyboard with scan-code byte streams interleaved with the game side's calls: the
// five traps of the game armed and bound to counting handlers that take further steps of the
// stream at their own dispatch points, as the game's handlers do. Checks that readKey gives at
// most two characters, that no handler runs inside itself or after resetKeyTraps unbound it, and
// that no trap's handler runs more often than its key was struck.
//
// Input: a stream of operations, one byte each, some followed by an argument byte (see step()).
// While the pause holds, the clock's host delivers the stream's next bytes as struck keys.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fuzz/fuzz_check.h"
#include "services/emulated_clock.h"
#include "services/keyboard.h"

namespace {

using fuzz::require;
namespace trap = services::trap;

constexpr std::array<int, 5> kGameTraps = {trap::kF1, trap::kUp, trap::kLeft, trap::kRight,
                                           trap::kDown};
constexpr int kTrapSlots = services::kLastTrap + 1;

// The key-down code of each trap's key: F1-F10, then the keypad's Up, Left, Right, Down.
constexpr std::uint8_t scanCodeOfTrap(int trapNumber) {
  if (trapNumber <= 10) return static_cast<std::uint8_t>(0x3B + trapNumber - 1);
  constexpr std::array<std::uint8_t, 4> kArrows = {services::scan::kUp, services::scan::kLeft,
                                                   services::scan::kRight, services::scan::kDown};
  return kArrows[static_cast<std::size_t>(trapNumber - trap::kUp)];
}

// The stream ran out while the game was paused: the run ends there.
struct InputExhausted {};

class ByteStream {
 public:
  explicit ByteStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool empty() const { return at_ == bytes_.size(); }
  std::uint8_t next() { return empty() ? 0 : bytes_[at_++]; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

class KeyboardHarness final : public services::MachineHost {
 public:
  explicit KeyboardHarness(std::span<const std::uint8_t> input) : stream_(input) {
    for (const int number : kGameTraps)
      keyboard_.armKeyTrap(number);
    for (const int number : kGameTraps)
      bind(number);
  }

  void run() {
    while (!stream_.empty())
      step(/*insideHandler=*/false);
    // Whatever is still pending runs at the next dispatch points.
    for (int i = 0; i < kTrapSlots; ++i)
      keyboard_.pollEvents();
  }

  // Keys struck while the game is paused inside pollEvents: the stream's next bytes.
  void timeAdvanced(services::EmulatedNs) override {
    if (!keyboard_.paused()) return;
    if (stream_.empty()) throw InputExhausted{};
    record(stream_.next());
  }

 private:
  void step(bool insideHandler) {
    const std::uint8_t op = stream_.next();
    switch (op % 16) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
        record(stream_.next());
        break;
      case 8: {
        const std::uint8_t byte = stream_.next();
        record(byte, stream_.next());
        break;
      }
      case 11:
        checkKeyRead(keyboard_.readKey());
        break;
      case 12:
        if (insideHandler)
          keyboard_.pollEvents();
        else
          keyboard_.armKeyTrap(trapFrom(stream_.next()));
        break;
      case 13:
        if (insideHandler)
          keyboard_.pollEvents();
        else
          bind(trapFrom(stream_.next()));
        break;
      case 14:
        if (insideHandler) {
          keyboard_.pollEvents();
        } else {
          keyboard_.resetKeyTraps();
          ++generation_;
        }
        break;
      case 15: {
        // A whole press of one of the game's keys, to reach the handlers often.
        const std::uint8_t make = scanCodeOfTrap(kGameTraps[stream_.next() % kGameTraps.size()]);
        record(make);
        record(make | services::scan::kBreakBit);
        break;
      }
      default:  // 9, 10
        keyboard_.pollEvents();
        break;
    }
  }

  static int trapFrom(std::uint8_t byte) {
    return services::kFirstTrap + byte % services::kLastTrap;
  }

  void record(std::uint8_t byte, std::optional<std::uint8_t> character = std::nullopt) {
    for (int number = services::kFirstTrap; number <= services::kLastTrap; ++number) {
      if (byte == scanCodeOfTrap(number)) ++keyDowns_[static_cast<std::size_t>(number)];
    }
    keyboard_.recordScanByte(byte, character);
  }

  void bind(int number) {
    keyboard_.bindKeyHandler(number,
                             [this, number, boundIn = generation_] { onHandler(number, boundIn); });
  }

  // A handler of the game: a few steps of its own, each with the dispatch point before it.
  void onHandler(int number, int boundIn) {
    const auto slot = static_cast<std::size_t>(number);
    require(boundIn == generation_, "a handler ran after resetKeyTraps unbound it");
    require(!running_[slot], "a handler ran inside itself");
    ++runs_[slot];
    require(runs_[slot] <= keyDowns_[slot], "a handler ran more often than its key was struck");
    running_[slot] = true;
    struct Leave {
      bool* flag;
      ~Leave() { *flag = false; }
    } leave{&running_[slot]};
    const int steps = 1 + stream_.next() % 4;
    for (int i = 0; i < steps && !stream_.empty(); ++i) {
      keyboard_.pollEvents();
      step(/*insideHandler=*/true);
    }
    keyboard_.pollEvents();
  }

  static void checkKeyRead(const std::string& key) {
    require(key.size() <= 2, "readKey gave more than two characters");
    if (key.size() == 1) require(key[0] != '\0', "readKey gave a lone NUL");
    if (key.size() == 2) {
      require(key[0] == '\0', "a two-character key that does not start with NUL");
      require(key[1] != '\0', "readKey gave the two zero bytes of Ctrl+Break");
    }
  }

  ByteStream stream_;
  services::EmulatedClock clock_{*this};
  services::Keyboard keyboard_{clock_};
  int generation_ = 0;
  std::array<bool, kTrapSlots> running_{};
  std::array<long, kTrapSlots> runs_{};
  std::array<long, kTrapSlots> keyDowns_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    KeyboardHarness harness({data, size});
    harness.run();
  } catch (const InputExhausted&) {
  }
  return 0;
}
