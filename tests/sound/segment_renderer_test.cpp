// The speaker streamed as the segments come: the same samples as the tone log's renderer, and a
// late segment heard from where it was taken.
#include "sound/segment_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "sound/cues.h"
#include "sound/sample_clock.h"
#include "sound/tone_render.h"
#include "tests/sound/sound_machine.h"

namespace sound {
namespace {

// The segments waiting, in a plain first-in first-out queue.
struct SegmentQueue {
  std::deque<TimedSegment> waiting;
  bool push(const TimedSegment& segment) {
    waiting.push_back(segment);
    return true;
  }
  const TimedSegment* front() const { return waiting.empty() ? nullptr : &waiting.front(); }
  void pop() { waiting.pop_front(); }
};

// The log streamed through the queue in chunks of `chunk` samples, each segment pushed just
// before the chunk in which it begins, as the game thread would have pushed it in time.
std::vector<std::int16_t> streamed(const std::vector<TimedSegment>& log, std::int64_t sampleCount,
                                   std::size_t chunk) {
  SegmentQueue queue;
  SegmentRenderer renderer;
  std::vector<std::int16_t> out(static_cast<std::size_t>(sampleCount));
  std::size_t next = 0;
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t count = std::min(chunk, out.size() - done);
    const auto chunkEnd = static_cast<std::int64_t>(done + count);
    while (next < log.size() && firstSampleOfTick(log[next].startTick) < chunkEnd) {
      EXPECT_TRUE(queue.push(log[next++]));
    }
    renderer.render(std::span(out).subspan(done, count), queue);
    done += count;
  }
  return out;
}

std::int64_t endTick(const std::vector<TimedSegment>& log) {
  return log.back().startTick + log.back().segment.ticks;
}

// The alarm before play, then a sweep.
std::vector<TimedSegment> alarmLog() {
  testkit::SoundMachine machine;
  machine.play(cueTempo);
  for (int round = 0; round < 3; ++round) {
    machine.play(cueScaleUp);
    machine.play(cueScaleDown);
  }
  machine.play(cueSweep);
  machine.runUntilIdle();
  return machine.host.log;
}

TEST(SegmentRenderer, StreamsTheSameSamplesAsTheToneLogsRenderer) {
  const std::vector<TimedSegment> alarm = alarmLog();
  ASSERT_GT(alarm.size(), 100u);
  // Notes, a rest, the same note twice on end, idle between, and a note cut short by playback
  // stopped and started again.
  const std::vector<TimedSegment> crafted = {
      {3, {ToneSegment::Kind::note, 10, 440}}, {13, {ToneSegment::Kind::rest, 5, 0}},
      {18, {ToneSegment::Kind::note, 4, 880}}, {22, {ToneSegment::Kind::note, 4, 880}},
      {26, {ToneSegment::Kind::gap, 2, 0}},    {40, {ToneSegment::Kind::note, 30, 1000}},
      {52, {ToneSegment::Kind::note, 6, 3000}}};
  struct Case {
    const char* name;
    const std::vector<TimedSegment>* log;
    std::int64_t samples;
  };
  const Case cases[] = {
      {"the alarm and a sweep", &alarm, firstSampleOfTick(endTick(alarm)) + kSampleRateHz / 10},
      {"crafted", &crafted, firstSampleOfTick(70)}};
  for (const Case& c : cases) {
    const std::vector<std::int16_t> expected = renderTimedSegments(*c.log, c.samples);
    for (const std::size_t chunk : {std::size_t{512}, std::size_t{97}}) {
      EXPECT_EQ(streamed(*c.log, c.samples, chunk), expected) << c.name << ", chunks of " << chunk;
    }
    // The runner's WAV takes the log's samples a piece at a time: the pieces join seamlessly.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{97}, std::size_t{1} << 20}) {
      std::vector<std::int16_t> joined;
      renderTimedSegmentsInPieces(*c.log, c.samples, piece, [&](std::span<const std::int16_t> p) {
        EXPECT_LE(p.size(), piece);
        joined.insert(joined.end(), p.begin(), p.end());
      });
      EXPECT_EQ(joined, expected) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(SegmentRenderer, ALateSegmentSoundsFromWhereItWasTakenToItsOwnEnd) {
  SegmentQueue queue;
  SegmentRenderer renderer;
  const std::int64_t arrival = firstSampleOfTick(14);
  const std::int64_t end = firstSampleOfTick(10 + 8);
  std::vector<std::int16_t> out(static_cast<std::size_t>(firstSampleOfTick(24)));
  renderer.render(std::span(out).first(static_cast<std::size_t>(arrival)), queue);
  queue.push({10, {ToneSegment::Kind::note, 8, 1000}});
  renderer.render(std::span(out).subspan(static_cast<std::size_t>(arrival)), queue);

  const auto silent = [&](std::int64_t from, std::int64_t to) {
    return std::all_of(out.begin() + from, out.begin() + to, [](std::int16_t s) { return s == 0; });
  };
  EXPECT_TRUE(silent(0, arrival)) << "nothing before it came, though its tick was earlier";
  EXPECT_TRUE(silent(end, static_cast<std::int64_t>(out.size()))) << "nothing after its end";
  EXPECT_FALSE(silent(arrival, arrival + 48)) << "it sounds at once";
  EXPECT_EQ(renderer.position(), static_cast<std::int64_t>(out.size()));
}

}  // namespace
}  // namespace sound
