// Key traps: what a press does at the dispatch points, nesting, and the costs in emulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/keyboard.h"
#include "services/program_end.h"
#include "tests/services/keyboard_test_keys.h"

namespace services {
namespace {

using namespace test_keys;

// A press alone runs no handler: pollEvents is the dispatch point where traps act, so the tests
// alternate presses and polls and then look at what ran. The keyboard is built on the clock and
// the clock on the host, so the members must stay in this order.
class KeyTraps : public testing::Test {
 protected:
  // Arms the trap and binds a handler that counts its runs.
  void armCounting(int trapNumber) {
    keyboard.armKeyTrap(trapNumber);
    keyboard.bindKeyHandler(trapNumber, [this, trapNumber] { ++runs[trapNumber]; });
  }

  NullHost host;
  EmulatedClock clock{host};
  Keyboard keyboard{clock};
  // One slot more than there are traps, so that trap numbers, which start at 1, index it directly.
  // Slot 0 stays unused.
  int runs[kLastTrap + 1] = {};
};

TEST_F(KeyTraps, PressesBetweenTwoDispatchPointsCountAsOne) {
  armCounting(trap::kLeft);
  for (int i = 0; i < 3; ++i)
    press(keyboard, scan::kLeft);
  keyboard.pollEvents();
  // A second poll would run any press still waiting, so a count of 1 shows that the three presses
  // merged into one.
  keyboard.pollEvents();
  EXPECT_EQ(runs[trap::kLeft], 1);

  press(keyboard, scan::kLeft);
  keyboard.pollEvents();
  EXPECT_EQ(runs[trap::kLeft], 2);
}

TEST_F(KeyTraps, EveryTrapKeyRunsItsOwnHandler) {
  // In order of trap number: F1 to F10, then the keypad's up, left, right and down. Trap t
  // therefore has its key at index t - 1.
  const std::uint8_t keys[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41,
                               0x42, 0x43, 0x44, 0x48, 0x4B, 0x4D, 0x50};
  for (int t = kFirstTrap; t <= kLastTrap; ++t)
    armCounting(t);
  for (int t = kFirstTrap; t <= kLastTrap; ++t) {
    press(keyboard, keys[t - 1]);
    keyboard.pollEvents();
    for (int other = kFirstTrap; other <= kLastTrap; ++other) {
      // Traps up to t have had their press and the later ones have not, so a key that ran a wrong
      // handler shows at once.
      EXPECT_EQ(runs[other], other <= t ? 1 : 0) << "after trap " << t << ", trap " << other;
    }
  }
  // A trapped press is used up by its trap and never reaches the key read.
  EXPECT_EQ(keyboard.readKey(), "");
}

TEST_F(KeyTraps, TrapsTakeTheirKeysWhateverTheShiftAndLockKeysSay) {
  armCounting(trap::kLeft);
  press(keyboard, kNumLock);
  press(keyboard, kCapsLock);
  // Shift, Ctrl and Alt stay held while the arrow is struck, whereas the two lock keys are pressed
  // and released.
  down(keyboard, kLeftShift);
  down(keyboard, kCtrl);
  down(keyboard, kAlt);
  press(keyboard, scan::kLeft);
  keyboard.pollEvents();
  EXPECT_EQ(runs[trap::kLeft], 1);
  EXPECT_EQ(keyboard.readKey(), "");
}

TEST_F(KeyTraps, APressDuringItsHandlerRunsItOnceMoreAfterItReturns) {
  keyboard.armKeyTrap(trap::kF1);
  int depth = 0;
  int maxDepth = 0;
  int fires = 0;
  keyboard.bindKeyHandler(trap::kF1, [&] {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    ++fires;
    // Only the first run presses the key again. Both presses fall while the handler is running, so
    // they are held back and merge into one, which runs at the next poll after the handler has
    // returned: one run after the first poll, two after the second, and no third.
    if (fires == 1) {
      press(keyboard, scan::kF1);
      keyboard.pollEvents();
      press(keyboard, scan::kF1);
      keyboard.pollEvents();
    }
    --depth;
  });
  press(keyboard, scan::kF1);
  keyboard.pollEvents();
  EXPECT_EQ(fires, 1);
  keyboard.pollEvents();
  EXPECT_EQ(fires, 2);
  keyboard.pollEvents();
  EXPECT_EQ(fires, 2);
  EXPECT_EQ(maxDepth, 1);  // never inside itself
}

// A poll starts one handler, and a handler's own poll can start the next before it has logged
// anything. Here fire starts first, its first poll starts up, and up's first poll starts left.
// Left logs first, then up, then fire as each returns.
TEST_F(KeyTraps, TrapsQueuedTogetherRunNestedSoTheArrowsActBeforeTheShot) {
  std::vector<std::string> log;
  auto loggingHandler = [&](const std::string& name) {
    return [&, name] {
      keyboard.pollEvents();  // the dispatch point before the handler's first step
      log.push_back(name);
      keyboard.pollEvents();
    };
  };
  for (int t : {trap::kF1, trap::kUp, trap::kLeft})
    keyboard.armKeyTrap(t);
  keyboard.bindKeyHandler(trap::kF1, loggingHandler("fire"));
  keyboard.bindKeyHandler(trap::kUp, loggingHandler("up"));
  keyboard.bindKeyHandler(trap::kLeft, loggingHandler("left"));

  press(keyboard, scan::kLeft);  // struck first, but the flags are collected by trap number
  press(keyboard, scan::kF1);
  press(keyboard, scan::kUp);
  keyboard.pollEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"left", "up", "fire"}));
}

TEST_F(KeyTraps, AHandlerRunsAtTheNextPointNotInsideTheOneThatRanAnother) {
  std::vector<std::string> log;
  for (int t : {trap::kF1, trap::kRight})
    keyboard.armKeyTrap(t);
  keyboard.bindKeyHandler(trap::kF1, [&] { log.push_back("fire"); });
  keyboard.bindKeyHandler(trap::kRight, [&] { log.push_back("right"); });
  press(keyboard, scan::kF1);
  press(keyboard, scan::kRight);
  // This poll collects both presses but runs only F1's handler, which does not poll. Right stays
  // queued for the next dispatch point.
  keyboard.pollEvents();
  EXPECT_EQ(log, std::vector<std::string>{"fire"});
  keyboard.pollEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"fire", "right"}));
}

TEST_F(KeyTraps, APressBeforeTheBindRunsAtTheFirstPointAfterIt) {
  for (bool pointBetween : {false, true}) {
    SCOPED_TRACE(pointBetween ? "dispatch point between press and bind" : "no point between");
    // Without the reset, the second pass would start with the trap still bound to the first pass's
    // handler, which refers to a fires variable that no longer exists.
    keyboard.resetKeyTraps();
    int fires = 0;
    keyboard.armKeyTrap(trap::kF1);
    press(keyboard, scan::kF1);
    if (pointBetween) keyboard.pollEvents();
    EXPECT_EQ(fires, 0);
    keyboard.bindKeyHandler(trap::kF1, [&] { ++fires; });
    EXPECT_EQ(fires, 0);
    keyboard.pollEvents();
    EXPECT_EQ(fires, 1);
    keyboard.pollEvents();
    EXPECT_EQ(fires, 1);
  }
}

// Arming alone is enough to take the key away from the key read. The press waits across any polls
// made before the bind, and a second one adds nothing, so the late handler runs once.
TEST_F(KeyTraps, APressOnAnArmedTrapWithoutHandlerStaysPendingAndIsConsumed) {
  keyboard.armKeyTrap(trap::kDown);
  press(keyboard, scan::kDown);
  for (int i = 0; i < 3; ++i)
    keyboard.pollEvents();
  EXPECT_EQ(keyboard.readKey(), "");
  press(keyboard, scan::kDown);  // still one press
  keyboard.pollEvents();

  int moves = 0;
  keyboard.bindKeyHandler(trap::kDown, [&] { ++moves; });
  keyboard.pollEvents();
  keyboard.pollEvents();
  EXPECT_EQ(moves, 1);
}

TEST_F(KeyTraps, KeysOfDisabledTrapsReachTheKeyRead) {
  armCounting(trap::kUp);
  press(keyboard, scan::kF1);
  press(keyboard, scan::kLeft);
  keyboard.pollEvents();
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end. The second byte is the key's scan code as a character: 0x3B is a semicolon and 0x4B is K.
  EXPECT_EQ(keyboard.readKey(), std::string("\0;", 2));
  EXPECT_EQ(keyboard.readKey(), std::string("\0K", 2));
  EXPECT_EQ(runs[trap::kF1] + runs[trap::kLeft], 0);
}

TEST_F(KeyTraps, TheSeparateArrowBlockIsNeverTrapped) {
  for (int t : {trap::kUp, trap::kLeft, trap::kRight, trap::kDown})
    armCounting(t);
  for (std::uint8_t code : {scan::kUp, scan::kLeft, scan::kRight, scan::kDown}) {
    // These arrows send the same codes as the keypad's and differ only in being extended, which is
    // what keeps them from the armed traps.
    pressExtended(keyboard, code);
  }
  keyboard.pollEvents();
  for (const char* expected : {"\0H", "\0K", "\0M", "\0P"}) {
    EXPECT_EQ(keyboard.readKey(), std::string(expected, 2));
  }
  for (int t : {trap::kUp, trap::kLeft, trap::kRight, trap::kDown})
    EXPECT_EQ(runs[t], 0);
}

TEST_F(KeyTraps, ResetDropsQueuedPressesAndFreesTheKeys) {
  for (int t : {trap::kF1, trap::kLeft})
    armCounting(t);
  press(keyboard, scan::kF1);
  press(keyboard, scan::kLeft);
  keyboard.pollEvents();  // F1 runs, Left waits in the queue
  ASSERT_EQ(runs[trap::kF1], 1);
  keyboard.resetKeyTraps();
  keyboard.pollEvents();
  keyboard.pollEvents();
  EXPECT_EQ(runs[trap::kLeft], 0);

  // The reset also disarmed F1, so this press goes to the key read and the count stays at 1.
  press(keyboard, scan::kF1);
  keyboard.pollEvents();
  EXPECT_EQ(runs[trap::kF1], 1);
  EXPECT_EQ(keyboard.readKey(), std::string("\0;", 2));
}

TEST_F(KeyTraps, AHandlerMayBindItsOwnTrapAnew) {
  keyboard.armKeyTrap(trap::kF1);
  std::vector<std::string> log;
  // A capture too large to be stored inside the handler object: rebinding frees it.
  const std::string afterTheBind = "the first handler goes on after binding the second";
  // The bind replaces the handler that is running at that moment. The keyboard must keep the old
  // one alive until it returns, or the captured text would be gone when the next line logs it. The
  // new handler first runs on the next press.
  keyboard.bindKeyHandler(trap::kF1, [&log, this, afterTheBind] {
    log.push_back("first");
    keyboard.bindKeyHandler(trap::kF1, [&log] { log.push_back("second"); });
    log.push_back(afterTheBind);
  });
  press(keyboard, scan::kF1);
  keyboard.pollEvents();
  press(keyboard, scan::kF1);
  keyboard.pollEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"first", afterTheBind, "second"}));
}

TEST_F(KeyTraps, TrapNumbersOutsideOneToFourteenAreIllegal) {
  // 0 and 15 lie just outside the range. Each call has its own try block, so the first one's
  // exception does not keep the second from being tested.
  for (int bad : {0, 15, -1}) {
    SCOPED_TRACE(bad);
    try {
      keyboard.armKeyTrap(bad);
      ADD_FAILURE() << "armKeyTrap accepted it";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.message, "Illegal function call");
    }
    try {
      keyboard.bindKeyHandler(bad, [] {});
      ADD_FAILURE() << "bindKeyHandler accepted it";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.message, "Illegal function call");
    }
  }
}

TEST_F(KeyTraps, EachCallIsOneStepAndADispatchPointCostsNothing) {
  EmulatedNs before = clock.nowNs();
  keyboard.resetKeyTraps();
  keyboard.armKeyTrap(trap::kF1);
  keyboard.bindKeyHandler(trap::kF1, [] {});
  keyboard.readKey();
  // Four calls make four steps, and the key read costs its step even though no key is waiting.
  EXPECT_EQ(clock.nowNs() - before, 4 * cost::kStepNs);

  before = clock.nowNs();
  keyboard.pollEvents();
  press(keyboard, scan::kF1);
  keyboard.pollEvents();  // runs the (empty) handler
  EXPECT_EQ(clock.nowNs(), before);
}

}  // namespace
}  // namespace services
