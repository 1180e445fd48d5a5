// The rule the idle skip rests on, on a machine with a small loop of its own: a wait that reads
// the time or draws a random value is no idle wait, and ends where the loop ends it; a wait that
// changes what nothing counted is caught in the builds that check the skip.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "services/machine.h"
#include "tests/services/keyboard_test_keys.h"

namespace services {
namespace {

constexpr EmulatedNs kKeyNs = 10 * kNsPerSecond;
constexpr std::uint32_t kStartHundredths = 12 * 360'000;  // noon
constexpr std::uint32_t kTimeoutHundredths = 300;         // three seconds

// Strikes one key at `kKeyNs`. With the skip on, it tells the keyboard so when it can only wait.
class OneKeyHost final : public MachineHost {
 public:
  explicit OneKeyHost(bool skip) : skip_(skip) {}
  void attach(Keyboard& keyboard) { keyboard_ = &keyboard; }

  void timeAdvanced(EmulatedNs nowNs) override {
    ++moves;
    if (struck_ || nowNs < kKeyNs || keyboard_ == nullptr) return;
    struck_ = true;
    test_keys::press(*keyboard_, test_keys::kX);
  }
  EmulatedNs waitForNextEvent(EmulatedNs nowNs) override {
    return skip_ && !struck_ ? kKeyNs : nowNs;
  }

  long moves = 0;

 private:
  bool skip_;
  bool struck_ = false;
  Keyboard* keyboard_ = nullptr;
};

// What ends a wait for a key, besides the key: the test step after each empty read.
enum class GiveUp { never, atATimeOfDay, onADraw };

struct WaitEnd {
  EmulatedNs atNs = 0;
  bool byKey = false;
  std::uint32_t seed = 0;
  long clockMoves = 0;
};

// The loop: read a key; if none, test whether to give up; again.
WaitEnd waitForKey(GiveUp giveUp, bool skip) {
  OneKeyHost host(skip);
  Machine machine(host, kStartHundredths);
  host.attach(machine.keyboard);
  const std::uint32_t start = machine.timeOfDay.hundredthsSinceMidnight();
  auto end = [&](bool byKey) {
    return WaitEnd{machine.clock.nowNs(), byKey, machine.random.seed(), host.moves};
  };
  for (;;) {
    if (!machine.keyboard.readKey().empty()) return end(true);
    bool over = false;
    if (giveUp == GiveUp::atATimeOfDay) {
      over = machine.timeOfDay.hundredthsSinceMidnight() - start >= kTimeoutHundredths;
    } else if (giveUp == GiveUp::onADraw) {
      over = machine.random.randomUnit() < 1e-4F;
    }
    machine.clock.advanceWithoutChange(cost::kStepNs);
    if (over) return end(false);
  }
}

TEST(IdleSkipRule, AWaitEndsAtTheSameInstantWithTheSkipOnAndOff) {
  struct Case {
    const char* name;
    GiveUp giveUp;
    bool endsByKey;
  };
  const Case cases[] = {
      {"a plain wait", GiveUp::never, true},
      {"a time-of-day timeout", GiveUp::atATimeOfDay, false},
      {"a random draw", GiveUp::onADraw, false},
  };
  for (const Case& c : cases) {
    const WaitEnd looped = waitForKey(c.giveUp, false);
    const WaitEnd skipped = waitForKey(c.giveUp, true);
    EXPECT_EQ(looped.byKey, c.endsByKey) << c.name;
    EXPECT_EQ(skipped.byKey, looped.byKey) << c.name;
    EXPECT_EQ(skipped.atNs, looped.atNs) << c.name;
    EXPECT_EQ(skipped.seed, looped.seed) << c.name;
  }
  // The plain wait is the one the skip is for.
  EXPECT_LT(waitForKey(GiveUp::never, true).clockMoves,
            waitForKey(GiveUp::never, false).clockMoves / 100);
}

// A wait whose test step changes state without counting it breaks the rule: the skip would leave
// the state as the first turns left it, the loop would not.
TEST(IdleSkipRule, TheCheckingBuildsStopAWaitThatChangesWhatNothingCounted) {
  if (!EmulatedClock::checksIdleSkips()) GTEST_SKIP() << "this build does not check the skip";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto uncountedWait = [] {
    OneKeyHost host(true);
    Machine machine(host, kStartHundredths);
    host.attach(machine.keyboard);
    std::uint64_t turns = 0;
    machine.clock.setStateDigest([&turns] { return turns; });
    while (machine.keyboard.readKey().empty()) {
      ++turns;
      machine.clock.advanceWithoutChange(cost::kStepNs);
    }
  };
  EXPECT_DEATH(uncountedWait(), "without counting the change");
}

}  // namespace
}  // namespace services
