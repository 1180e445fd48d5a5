// The pause (Pause, Ctrl+NumLock): the game waits at its dispatch point until a key ends it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "services/keyboard.h"
#include "tests/services/keyboard_test_keys.h"

namespace services {
namespace {

using namespace test_keys;

// A host that strikes keys as emulated time reaches them, as the headless runner does.
class KeysAtTimes final : public MachineHost {
 public:
  struct Stroke {
    EmulatedNs atNs;
    std::vector<std::uint8_t> bytes;
  };

  // Gives the keyboard every stroke that is due, even when the clock jumps past several at once.
  // The loop stops at the first one still to come, so strokes must be in ascending order of time.
  void timeAdvanced(EmulatedNs nowNs) override {
    while (next_ < strokes.size() && strokes[next_].atNs <= nowNs) {
      for (std::uint8_t b : strokes[next_].bytes)
        keyboard->recordScanByte(b);
      ++next_;
    }
  }

  // Not owned. The fixture sets it before any stroke is scheduled, and it is used only when one
  // falls due.
  Keyboard* keyboard = nullptr;
  std::vector<Stroke> strokes;

 private:
  // It only moves forward, so a stroke is sent once and tests may append more while the clock runs
  // on.
  std::size_t next_ = 0;
};

constexpr EmulatedNs ms(EmulatedNs count) {
  return count * kNsPerMs;
}

class Pause : public testing::Test {
 protected:
  // Host, clock and keyboard refer to each other in a circle. The pointer closes it here, once all
  // three exist.
  Pause() { host.keyboard = &keyboard; }

  KeysAtTimes host;
  EmulatedClock clock{host};
  Keyboard keyboard{clock};
};

TEST_F(Pause, HoldsTheGameAtItsDispatchPointUntilAKeyIsStruck) {
  host.strokes = {{ms(40), {kA, kA | 0x80}}};
  pressPause(keyboard);
  EXPECT_TRUE(keyboard.paused());
  // The wait itself moves the clock, which lets the host strike A at 40 ms. That ends the pause
  // and the call returns.
  keyboard.pollEvents();
  EXPECT_FALSE(keyboard.paused());
  EXPECT_EQ(clock.nowNs(), ms(40));
  EXPECT_EQ(keyboard.readKey(), "");  // the key that ended the pause is gone
  press(keyboard, kB);
  EXPECT_EQ(keyboard.readKey(), "b");
}

TEST_F(Pause, CtrlNumLockPausesWithoutTogglingNumLock) {
  host.strokes = {{ms(7), {kX, kX | 0x80}}};
  down(keyboard, kCtrl);
  press(keyboard, kNumLock);
  up(keyboard, kCtrl);
  keyboard.pollEvents();
  EXPECT_EQ(clock.nowNs(), ms(7));
  press(keyboard, scan::kUp);
  // The length is given because the string starts with a NUL and would otherwise be empty. H is
  // 48h, the scan code of Up.
  EXPECT_EQ(keyboard.readKey(), std::string("\0H", 2));  // Num Lock still off: not "8"
}

TEST_F(Pause, ShiftCtrlAltInsertAndTheLocksDoNotEndIt) {
  const std::vector<std::uint8_t> keepers[] = {
      {kLeftShift, kLeftShift | 0x80},
      {kCtrl, kCtrl | 0x80},
      {kAlt, kAlt | 0x80},
      {kInsert, kInsert | 0x80},
      {0xE0, kInsert, 0xE0, 0xD2},
      {kCapsLock, kCapsLock | 0x80},
      {kNumLock, kNumLock | 0x80},
      {kScrollLock, kScrollLock | 0x80},
  };
  for (const auto& keeper : keepers) {
    // The clock is not reset between rounds: they start at 0, 9, 18 ms and so on, which also keeps
    // the appended strokes in order.
    const EmulatedNs start = clock.nowNs();
    host.strokes.push_back({start + ms(3), keeper});
    host.strokes.push_back({start + ms(9), {kB, kB | 0x80}});
    pressPause(keyboard);
    keyboard.pollEvents();
    // Had the key at 3 ms ended the pause, the clock would stand at start + 3 ms.
    EXPECT_EQ(clock.nowNs(), start + ms(9))
        << "held by " << int(keeper[0]) << " " << int(keeper[1]);
    EXPECT_EQ(keyboard.readKey(), "");
  }
}

TEST_F(Pause, TheKeyThatEndsItIsNotTrapped) {
  int fires = 0;
  keyboard.armKeyTrap(trap::kF1);
  keyboard.bindKeyHandler(trap::kF1, [&] { ++fires; });
  host.strokes = {{clock.nowNs() + ms(5), {scan::kF1, scan::kF1 | 0x80}}};
  pressPause(keyboard);
  keyboard.pollEvents();
  // A second poll, so that a handler the first one had merely queued would show up in the count.
  keyboard.pollEvents();
  EXPECT_EQ(fires, 0);
  EXPECT_EQ(keyboard.readKey(), "");
}

TEST_F(Pause, APressRecordedBeforeThePauseRunsWhenItEnds) {
  std::vector<EmulatedNs> firedAt;
  keyboard.armKeyTrap(trap::kF1);
  keyboard.bindKeyHandler(trap::kF1, [&] { firedAt.push_back(clock.nowNs()); });
  const EmulatedNs start = clock.nowNs();
  host.strokes = {{start + ms(12), {kQ, kQ | 0x80}}};
  // F1 goes down before the pause and is still undispatched when it begins. Its handler must run
  // once, at 12 ms when Q ends the pause, and not at the start.
  press(keyboard, scan::kF1);
  pressPause(keyboard);
  keyboard.pollEvents();
  EXPECT_EQ(firedAt, std::vector<EmulatedNs>{start + ms(12)});
}

// These are the last three of the six bytes that pressPause sends. No stroke is scheduled that
// could end a pause, and the clock staying at 0 shows that the poll did not wait.
TEST_F(Pause, ThePauseKeysReleaseHalfDoesNotPause) {
  bytes(keyboard, {0xE1, 0x9D, 0xC5});
  EXPECT_FALSE(keyboard.paused());
  keyboard.pollEvents();
  EXPECT_EQ(clock.nowNs(), 0);
}

}  // namespace
}  // namespace services
