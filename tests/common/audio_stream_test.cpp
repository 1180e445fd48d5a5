#include "host/common/audio_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "sound/sample_clock.h"

namespace host::common {
namespace {

using namespace std::chrono_literals;
using Clock = PaceClock::Clock;

constexpr auto kBufferPeriod =
    std::chrono::nanoseconds(kAudioBufferSamples * services::kNsPerSecond / sound::kSampleRateHz);

constexpr services::EmulatedNs kNsPerSample = services::kNsPerSecond / sound::kSampleRateHz + 1;

services::EmulatedNs sinceNs(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
}

// A device that takes a buffer at its rate for half a second, stops taking samples for a while,
// then takes them again. After a hitch it carries on from its place; after a stall it resumes
// on the wall clock, which the pace clock kept meanwhile: the game is not held back by the stall,
// and its sounds are heard at once, not the stall's length late.
TEST(AudioStream, AfterAStallTheStreamAndThePaceResumeOnTheWallClock) {
  struct Case {
    const char* name;
    std::chrono::milliseconds silence;
    bool resumesOnTheWall;
  };
  const Case cases[] = {{"a hitch", 60ms, false}, {"a stall", 2000ms, true}};
  for (const Case& c : cases) {
    const Clock::time_point start = Clock::now();
    PaceClock pace(start);
    SegmentQueue segments;
    AudioStream stream(segments, pace);
    std::vector<std::int16_t> buffer(kAudioBufferSamples);
    Clock::time_point at = start;
    for (int i = 0; i < 47; ++i, at += kBufferPeriod)
      stream.render(buffer, at);
    const std::int64_t before = stream.position();

    at += c.silence;
    stream.render(buffer, at);
    if (c.resumesOnTheWall) {
      EXPECT_NEAR(pace.nowNsAt(at), sinceNs(start, at), kNsPerSample) << c.name;
      EXPECT_EQ(stream.position(),
                sound::samplesIn(sinceNs(start, at)) - kAudioLatencySamples + kAudioBufferSamples)
          << c.name;
    } else {
      EXPECT_EQ(stream.position(), before + kAudioBufferSamples) << c.name;
    }
    // The device's place is the clock again: the next sample is due a latency from now.
    EXPECT_EQ(pace.nowNsAt(at),
              sound::sampleStartNs(stream.position() - kAudioBufferSamples + kAudioLatencySamples))
        << c.name;

    // A note the game starts now is heard a latency later, from its tick's first sample.
    const std::int64_t dueSample = sound::samplesIn(pace.nowNsAt(at));
    const std::int64_t tick =
        dueSample * services::kTimerClockHz / (services::kTickPeriods * sound::kSampleRateHz) + 1;
    ASSERT_TRUE(segments.push({tick, {sound::ToneSegment::Kind::note, 100, 440}}));
    std::optional<std::int64_t> heardAt;  // the note's first sample
    for (int i = 0; i < 6; ++i) {
      at += kBufferPeriod;
      const std::int64_t first = stream.position();
      stream.render(buffer, at);
      for (std::size_t k = 0; k < buffer.size() && !heardAt; ++k) {
        if (buffer[k] != 0) heardAt = first + static_cast<std::int64_t>(k);
      }
    }
    ASSERT_TRUE(heardAt.has_value()) << c.name << ": the note was not heard";
    EXPECT_GE(*heardAt, sound::firstSampleOfTick(tick)) << c.name;
    EXPECT_LE(*heardAt, sound::firstSampleOfTick(tick) + 1) << c.name;
  }
}

// A device that takes a buffer every period, and takes none while the stream sleeps: from the
// queue's wake on, it takes one at its next period again, as the window's audio thread, woken in
// its callback, is called again a buffer later. The game thread pushes a note `leadNs` before the
// note's instant by the pace clock (a negative lead: late), after `silence` of nothing.
struct NoteAfterSilence {
  std::int64_t heardAfterItsSample = -1;  // from the first sample of its tick
  bool slept = false;
  int buffersTaken = 0;
};

NoteAfterSilence noteAfterSilence(std::chrono::milliseconds silence, services::EmulatedNs leadNs) {
  const Clock::time_point start = Clock::now();
  PaceClock pace(start);
  SegmentQueue segments;
  bool awake = true;
  segments.setWake([&awake] { awake = true; });
  AudioStream stream(segments, pace);
  std::vector<std::int16_t> buffer(kAudioBufferSamples);

  const std::int64_t tick = services::lastTickAt(sinceNs(start, start + silence)) + 1;
  const services::EmulatedNs pushNs = services::tickStartNs(tick) - leadNs;
  NoteAfterSilence result;
  bool pushed = false;
  for (Clock::time_point at = start; at < start + silence + 1s; at += kBufferPeriod) {
    if (!pushed && pace.nowNsAt(at) >= pushNs) {
      EXPECT_TRUE(segments.push({tick, {sound::ToneSegment::Kind::note, 20, 440}}));
      pushed = true;
    }
    if (!awake) continue;
    const std::int64_t first = stream.position();
    ++result.buffersTaken;
    if (stream.render(buffer, at)) {
      awake = false;
      result.slept = true;
    }
    const auto loud =
        std::find_if(buffer.begin(), buffer.end(), [](std::int16_t s) { return s != 0; });
    if (loud != buffer.end()) {
      result.heardAfterItsSample = first + (loud - buffer.begin()) - sound::firstSampleOfTick(tick);
      return result;
    }
  }
  return result;
}

// The device sleeps through a long silence; the note that ends it starts on the sample where it
// starts on a device that never slept, whether the game thread is ahead of the pace, on it, or a
// little behind.
TEST(AudioStream, ALongSilenceSleepsAndTheNoteAfterItIsNotLate) {
  constexpr services::EmulatedNs kMs = services::kNsPerMs;
  for (const services::EmulatedNs leadNs : {16 * kMs, 0 * kMs, -10 * kMs}) {
    const NoteAfterSilence awake = noteAfterSilence(500ms, leadNs);
    const NoteAfterSilence slept = noteAfterSilence(5000ms, leadNs);
    EXPECT_FALSE(awake.slept) << leadNs;
    EXPECT_TRUE(slept.slept) << leadNs;
    // The sleep: some 2 s of buffers taken out of 5 s of silence.
    EXPECT_LT(slept.buffersTaken, 300) << leadNs;
    EXPECT_GE(awake.heardAfterItsSample, 0) << leadNs << ": heard before its tick";
    EXPECT_LE(awake.heardAfterItsSample, 1) << leadNs << ": heard late";
    EXPECT_EQ(slept.heardAfterItsSample, awake.heardAfterItsSample) << leadNs;
  }
}

}  // namespace
}  // namespace host::common
