#include "host/common/paced_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "host/common/run_end.h"
#include "services/machine.h"
#include "sound/playback.h"

namespace host::common {
namespace {

using namespace std::chrono_literals;

struct PacedMachine {
  FrameMailbox mailbox;
  std::atomic<int> publications{0};
  PaceClock pace{PaceClock::Clock::now()};
  ThreadPaceWaiter waiter{pace};
  PacedHost host{mailbox, [this] { ++publications; }, pace, waiter, 16ms};
  Emulation emulation{host, RunStart{}};
  services::Machine& machine = emulation.machine;
  SegmentQueue segments;
  PacedMachine() { host.attach(emulation, segments); }
};

TEST(PacedHost, AQuitEndsTheGameEvenInTheMiddleOfALongSleep) {
  PacedMachine paced;
  std::atomic<services::EmulatedNs> stoppedAtNs{-1};
  std::thread game([&] {
    try {
      paced.machine.clock.advance(60 * services::kNsPerSecond);  // a minute ahead of the wall
      paced.machine.clock.advance(services::cost::kStepNs);
    } catch (const RunStopped& stop) {
      stoppedAtNs = stop.atNs;
    }
  });
  std::this_thread::sleep_for(20ms);
  paced.host.requestQuit();
  game.join();
  // Stopped by the host, not ended by the program, where the game stood in its sleep.
  EXPECT_EQ(stoppedAtNs, 60 * services::kNsPerSecond);
  // And any later step of the game stops it too.
  EXPECT_THROW(paced.machine.clock.advance(services::cost::kStepNs), RunStopped);
}

// A change is published at the first look at the clock once a frame period of wall time has
// passed since the last publication; the test waits that long (at least) before each look, so that
// however slowly it runs, the screen it takes is the one drawn last.
TEST(PacedHost, TheWindowGetsTheScreenOnceItChangedAndNotAgainUntilItChangesAgain) {
  PacedMachine paced;
  const auto aFramePeriodOfWallTime = [] { std::this_thread::sleep_for(20ms); };
  paced.machine.screen.setGraphicsMode();
  paced.machine.screen.fillBox({317, 73}, {323, 77}, 14);
  aFramePeriodOfWallTime();
  paced.machine.clock.advance(40 * services::kNsPerMs);

  Frame frame;
  ASSERT_TRUE(paced.mailbox.takeIfNewer(frame));
  EXPECT_TRUE(
      std::equal(frame.pixels.begin(), frame.pixels.end(), paced.machine.screen.pixels().begin()));
  EXPECT_EQ(frame.pixels[75 * services::kScreenWidth + 320], 14);
  EXPECT_EQ(frame.palette, paced.machine.screen.palette());
  const int publications = paced.publications;
  EXPECT_GE(publications, 1);

  paced.machine.clock.advance(40 * services::kNsPerMs);
  EXPECT_FALSE(paced.mailbox.takeIfNewer(frame));
  EXPECT_EQ(paced.publications, publications);

  paced.machine.screen.setPalette(14, 1);
  aFramePeriodOfWallTime();
  paced.machine.clock.advance(40 * services::kNsPerMs);
  ASSERT_TRUE(paced.mailbox.takeIfNewer(frame));
  EXPECT_EQ(frame.palette.colourOf[14], 1);
}

// Keys struck faster than the game takes them wake it again and again; each wake lets it go on,
// but never further ahead of the wall clock than the lead.
TEST(PacedHost, ABurstOfKeysNeverCarriesTheGameAheadOfTheWallClock) {
  PacedMachine paced;
  std::atomic<bool> striking{true};
  std::thread window([&] {
    KeyBytes letter;
    letter.bytes[0] = 0x1E;  // A, pressed
    letter.count = 1;
    letter.character = 'a';
    while (striking) {
      paced.host.keyStruck(letter);
      std::this_thread::sleep_for(200us);
    }
  });
  services::EmulatedNs furthestAheadNs = 0;
  // A third of a second of palette writes, as a missile step makes them.
  for (int step = 0; step < 170; ++step) {
    paced.machine.clock.advance(2 * services::kNsPerMs);
    furthestAheadNs = std::max(furthestAheadNs, paced.machine.clock.nowNs() - paced.pace.nowNs());
  }
  striking = false;
  window.join();
  EXPECT_LE(furthestAheadNs, kMaxLeadNs);
  EXPECT_EQ(paced.machine.keyboard.readKey(), "a") << "the keys were not delivered";
}

// A run that is not recorded still keeps what it was given, for a clip of it (F12): the
// player's keys at the instants they were taken, and a replay's keys as it plays them.
TEST(PacedHost, TheDeliveredKeysAreKeptWithTheirInstantsWithoutARecording) {
  PacedFeed replayed;
  replayed.scriptedKeys = {KeyEvent{5 * services::kNsPerMs, {0x39}, ' '}};
  replayed.untilNs = services::kNsPerSecond;
  FrameMailbox mailbox;
  PaceClock pace{PaceClock::Clock::now()};
  ThreadPaceWaiter waiter{pace};
  PacedHost host{mailbox, {}, pace, waiter, 16ms, replayed};
  Emulation emulation{host, RunStart{}};
  SegmentQueue segments;
  host.attach(emulation, segments);
  KeyBytes letter;
  letter.append(0x1E);  // A, pressed
  letter.character = 'a';
  host.keyStruck(letter);
  emulation.machine.clock.advance(10 * services::kNsPerMs);

  const std::vector<KeyEvent> kept = host.deliveredKeysSoFar();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].atNs, 5 * services::kNsPerMs);
  EXPECT_EQ(kept[0].bytes, std::vector<std::uint8_t>{0x39});
  EXPECT_EQ(kept[1].atNs, 10 * services::kNsPerMs) << "taken at the first look at the clock";
  EXPECT_EQ(kept[1].bytes, std::vector<std::uint8_t>{0x1E});
  EXPECT_EQ(host.deliveredKeys().size(), 2u);
}

// A screen changed just after a publication goes out a frame later, while the game sleeps off
// the rest of a long lead, not once it has slept it all.
TEST(PacedHost, AChangedScreenIsPublishedWhenDueEvenInTheMiddleOfASleep) {
  std::promise<services::EmulatedNs> secondPublication;
  int count = 0;
  FrameMailbox mailbox;
  const PaceClock pace(PaceClock::Clock::now());
  ThreadPaceWaiter waiter(pace);
  PacedHost host(
      mailbox,
      [&] {
        if (++count == 2) secondPublication.set_value(pace.nowNs());
      },
      pace, waiter, 16ms);
  Emulation emulation(host, RunStart{});
  services::Machine& machine = emulation.machine;
  SegmentQueue segments;
  host.attach(emulation, segments);

  machine.screen.setGraphicsMode();
  machine.clock.advance(services::kNsPerMs);  // the first look publishes at once
  ASSERT_EQ(count, 1);
  machine.screen.fillBox({317, 73}, {323, 77}, 14);
  // Far ahead, so that a frame's lateness on a busy machine stays far inside the sleep.
  constexpr services::EmulatedNs kAheadNs = 600 * services::kNsPerSecond;
  std::thread game([&] {
    try {
      machine.clock.advance(kAheadNs);
    } catch (const RunStopped&) {
    }
  });
  std::future<services::EmulatedNs> published = secondPublication.get_future();
  const bool cameOut = published.wait_for(120s) == std::future_status::ready;
  host.requestQuit();
  game.join();
  ASSERT_TRUE(cameOut);
  EXPECT_LT(published.get(), kAheadNs - kMaxLeadNs);
  Frame frame;
  ASSERT_TRUE(mailbox.takeIfNewer(frame));
  EXPECT_EQ(frame.pixels[75 * services::kScreenWidth + 320], 14);
}

}  // namespace
}  // namespace host::common
