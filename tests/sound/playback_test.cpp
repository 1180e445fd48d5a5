// The tone queue and playback on ticks: order, capacity, the tick a segment is taken and held,
// idling and stopping.
#include "sound/playback.h"

#include <gtest/gtest.h>

#include "sound/tone_queue.h"

namespace sound {
namespace {

using Kind = ToneSegment::Kind;

ToneSegment note(std::uint16_t ticks, std::uint16_t frequencyHz) {
  return {Kind::note, ticks, frequencyHz};
}
ToneSegment gap(std::uint16_t ticks) {
  return {Kind::gap, ticks, 0};
}

TEST(ToneQueue, KeepsOrderHolds38AndCountsNotesButNotGaps) {
  ToneQueue queue;
  for (int i = 0; i < 19; ++i) {
    ASSERT_TRUE(queue.push(note(1, static_cast<std::uint16_t>(100 + i))));
    ASSERT_TRUE(queue.push(i % 2 ? gap(1) : ToneSegment{Kind::rest, 2, 0}));
  }
  EXPECT_TRUE(queue.full());
  EXPECT_FALSE(queue.push(note(1, 1)));
  EXPECT_EQ(queue.size(), 38u);
  EXPECT_EQ(queue.notesWaiting(), 19u + 10u);  // 19 notes, 10 rests, 9 gaps

  EXPECT_EQ(queue.pop(), note(1, 100));
  EXPECT_EQ(queue.pop(), (ToneSegment{Kind::rest, 2, 0}));
  EXPECT_EQ(queue.pop(), note(1, 101));
  EXPECT_EQ(queue.pop(), gap(1));
  EXPECT_EQ(queue.notesWaiting(), 26u);
  EXPECT_TRUE(queue.push(note(1, 999)));  // room again, across the ring's end

  queue.clear();
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_EQ(queue.notesWaiting(), 0u);
  EXPECT_EQ(queue.pop(), std::nullopt);
}

struct PlaybackTest : ::testing::Test {
  ToneQueue queue;
  Playback playback{queue};
};

TEST_F(PlaybackTest, EachSegmentHoldsExactlyItsTicksThenTheNextIsTakenAtTheSameTick) {
  queue.push(note(6, 440));
  queue.push(gap(2));
  queue.push(note(1, 131));
  EXPECT_EQ(playback.tick(), std::nullopt);  // not started: nothing is taken
  EXPECT_FALSE(playback.playing());
  playback.start();
  EXPECT_EQ(queue.size(), 3u);  // the first segment waits for the next tick

  struct Expected {
    std::optional<ToneSegment> taken;
    std::uint16_t frequencyHz, ticksLeft;
  };
  const Expected ticks[] = {
      {note(6, 440), 440, 6}, {{}, 440, 5},   {{}, 440, 4}, {{}, 440, 3},           {{}, 440, 2},
      {{}, 440, 1},           {gap(2), 0, 2}, {{}, 0, 1},   {note(1, 131), 131, 1},
  };
  for (const Expected& e : ticks) {
    EXPECT_EQ(playback.tick(), e.taken);
    EXPECT_TRUE(playback.playing());
    EXPECT_EQ(playback.frequencyHz(), e.frequencyHz);
    EXPECT_EQ(playback.ticksLeft(), e.ticksLeft);
  }
  // The first tick that finds the queue empty switches the tone off.
  EXPECT_EQ(playback.tick(), std::nullopt);
  EXPECT_FALSE(playback.playing());
  EXPECT_EQ(playback.frequencyHz(), 0);
  EXPECT_EQ(playback.ticksLeft(), 0);

  // Idle again: a new segment waits for the next start.
  queue.push(note(3, 262));
  EXPECT_EQ(playback.tick(), std::nullopt);
  playback.start();
  EXPECT_EQ(playback.tick(), note(3, 262));
}

TEST_F(PlaybackTest, StartWhilePlayingChangesNothing) {
  queue.push(note(3, 440));
  queue.push(note(3, 220));
  playback.start();
  playback.tick();
  playback.start();
  EXPECT_EQ(playback.tick(), std::nullopt);
  EXPECT_EQ(playback.ticksLeft(), 2);
  playback.tick();
  EXPECT_EQ(playback.tick(), note(3, 220));
}

TEST_F(PlaybackTest, AStopEmptiesTheQueueAtTheNextTick) {
  for (int i = 0; i < 5; ++i)
    queue.push(note(10, 440));
  playback.start();
  playback.tick();
  playback.tick();
  playback.requestStop();
  EXPECT_TRUE(playback.stopPending());
  EXPECT_EQ(playback.frequencyHz(), 440);  // nothing happens before the tick

  EXPECT_EQ(playback.tick(), std::nullopt);
  EXPECT_FALSE(playback.stopPending());
  EXPECT_FALSE(playback.playing());
  EXPECT_EQ(playback.frequencyHz(), 0);
  EXPECT_EQ(playback.ticksLeft(), 0);
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_EQ(playback.notesNotBegun(), 0u);
  EXPECT_EQ(playback.tick(), std::nullopt);
}

}  // namespace
}  // namespace sound
