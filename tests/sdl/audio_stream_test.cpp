#include "host/sdl/audio_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "sound/sample_clock.h"

namespace host::sdl {
namespace {

using namespace host::common;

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
    sound::SegmentQueue segments;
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

}  // namespace
}  // namespace host::sdl
