/*
 * Runs a machine on a PacedHost without a window, to check that a quit cuts a paced sleep short
 * and that frames reach the mailbox only when the screen changed. Advancing the machine's clock is
 * what drives the host.
 */
#include "host/sdl/paced_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "services/machine.h"
#include "services/program_end.h"
#include "sound/playback.h"

namespace host::sdl {
namespace {

using namespace std::chrono_literals;

// Members are built in the order declared, and the host takes the mailbox and pace while the
// machine takes the host, so that order must stay. Attaching waits for the constructor's body,
// when all the parts exist.
struct PacedMachine {
  FrameMailbox mailbox;
  std::atomic<int> publications{0};
  PaceClock pace{PaceClock::Clock::now()};
  PacedHost host{mailbox, [this] { ++publications; }, pace, 16ms};
  services::Machine machine{host, 0};
  sound::ToneQueue queue;
  sound::Playback playback{queue};
  SegmentQueue segments;
  PacedMachine() { host.attach(machine, playback, segments); }
};

TEST(PacedHost, AQuitEndsTheGameEvenInTheMiddleOfALongSleep) {
  PacedMachine paced;
  std::atomic<int> exitCode{-1};
  std::thread game([&] {
    try {
      paced.machine.clock.advance(60 * services::kNsPerSecond);  // a minute ahead of the wall
      paced.machine.clock.advance(services::cost::kStepNs);
    } catch (const services::ProgramEnd& end) {
      // Caught inside the thread, since an exception leaving a thread's function ends the whole
      // process. The starting -1 shows if none came.
      exitCode = end.exitCode;
    }
  });
  std::this_thread::sleep_for(20ms);
  paced.host.requestQuit();
  game.join();
  EXPECT_EQ(exitCode, 0);
  // And any later step of the game ends it too.
  EXPECT_THROW(paced.machine.clock.advance(services::cost::kStepNs), services::ProgramEnd);
}

TEST(PacedHost, TheWindowGetsTheScreenOnceItChangedAndNotAgainUntilItChangesAgain) {
  PacedMachine paced;
  paced.machine.screen.setGraphicsMode();
  paced.machine.screen.fillBox({317, 73}, {323, 77}, 14);
  paced.machine.clock.advance(40 * services::kNsPerMs);

  Frame frame;
  ASSERT_TRUE(paced.mailbox.takeIfNewer(frame));
  EXPECT_TRUE(
      std::equal(frame.pixels.begin(), frame.pixels.end(), paced.machine.screen.pixels().begin()));
  // The middle of the box: x 320 lies between 317 and 323, y 75 between 73 and 77.
  EXPECT_EQ(frame.pixels[75 * services::kScreenWidth + 320], 14);
  EXPECT_EQ(frame.palette, paced.machine.screen.palette());
  const int publications = paced.publications;
  EXPECT_GE(publications, 1);

  paced.machine.clock.advance(40 * services::kNsPerMs);
  EXPECT_FALSE(paced.mailbox.takeIfNewer(frame));
  EXPECT_EQ(paced.publications, publications);

  // Recolours without touching a pixel: a palette change alone must bring a new frame.
  paced.machine.screen.setPalette(14, 1);
  paced.machine.clock.advance(40 * services::kNsPerMs);
  ASSERT_TRUE(paced.mailbox.takeIfNewer(frame));
  EXPECT_EQ(frame.palette.colourOf[14], 1);
}

}  // namespace
}  // namespace host::sdl
