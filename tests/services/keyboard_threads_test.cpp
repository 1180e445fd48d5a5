// Keys recorded on another thread while the game thread dispatches and reads (run under TSan too).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "services/keyboard.h"
#include "tests/services/keyboard_test_keys.h"

namespace services {
namespace {

using namespace test_keys;

TEST(KeyboardThreads, RecordingBesideTheGameThreadLosesAndCorruptsNothing) {
  constexpr int kLetters = 3000;
  const std::string alphabet = "asdfghjkl";
  const std::uint8_t codes[] = {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26};

  NullHost host;
  EmulatedClock clock{host};
  Keyboard keyboard{clock};
  int fires = 0;
  int lefts = 0;
  keyboard.armKeyTrap(trap::kF1);
  keyboard.armKeyTrap(trap::kLeft);
  keyboard.bindKeyHandler(trap::kF1, [&] { ++fires; });
  keyboard.bindKeyHandler(trap::kLeft, [&] { ++lefts; });

  std::atomic<int> lettersRead{0};
  std::thread striker([&] {
    for (int i = 0; i < kLetters; ++i) {
      // Never more than the buffer holds, so that no letter is dropped.
      while (i - lettersRead.load() >= kKeyBufferCapacity)
        std::this_thread::yield();
      press(keyboard, codes[i % 9]);
      press(keyboard, i % 2 == 0 ? scan::kF1 : scan::kLeft);
    }
  });

  std::string typed;
  while (static_cast<int>(typed.size()) < kLetters) {
    keyboard.pollEvents();
    const std::string key = keyboard.readKey();
    ASSERT_LE(key.size(), 1U) << "a trapped key reached the key read";
    if (!key.empty()) {
      typed += key;
      lettersRead.store(static_cast<int>(typed.size()));
    }
  }
  striker.join();
  keyboard.pollEvents();
  keyboard.pollEvents();  // the last queued handler

  std::string expected;
  for (int i = 0; i < kLetters; ++i)
    expected += alphabet[i % 9];
  EXPECT_EQ(typed, expected);
  EXPECT_GE(fires, 1);
  EXPECT_GE(lefts, 1);
  EXPECT_LE(fires + lefts, kLetters);
  EXPECT_EQ(keyboard.readKey(), "");
}

}  // namespace
}  // namespace services
