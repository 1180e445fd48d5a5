// The sound device's stream on the program's sample clock: the segments the game thread's
// playback took, rendered a fixed latency after their ticks, and the pace clock set by the
// samples the device takes. A device that stops taking samples leaves the pace clock on the wall
// clock; when it takes samples again, the stream resumes where that clock stands. After a stretch
// of silence the stream asks its device to sleep until the next segment comes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "host/common/pace_clock.h"
#include "host/common/segment_queue.h"
#include "sound/segment_renderer.h"

namespace host::common {

// About 10.7 ms: large enough not to crackle and to wake the audio thread only 94 times a
// second, small enough for a short latency.
inline constexpr int kAudioBufferSamples = 512;
// How long after its tick a segment sounds: three buffers, about 32 ms, so that every segment
// has arrived before its first sample is rendered, though the callbacks come unevenly and the
// game thread may have slept up to a millisecond past the tick.
inline constexpr std::int64_t kAudioLatencySamples = 3 * kAudioBufferSamples;
// A device that has taken nothing for this long has stalled: nine buffers, far beyond the
// unevenness of callbacks that still keep the rate.
inline constexpr std::chrono::milliseconds kDeviceStallMs{100};
// Silent this long with nothing queued, the device may sleep: far longer than the rests between
// notes, short enough that a title or a question costs nothing soon after its last sound.
inline constexpr std::int64_t kSilenceBeforeSleepSamples = 2 * sound::kSampleRateHz;

class AudioStream {
 public:
  AudioStream(SegmentQueue& segments, PaceClock& pace) : segments_(&segments), pace_(&pace) {}

  // Audio thread: the next out.size() samples, taken by the device at `at`. Neither allocates
  // nor locks. True when the stream has gone to sleep: the device may stop taking samples until
  // the queue's wake, and the stream then resumes on the pace clock, a latency behind it, as
  // after a stall; a segment that wakes it is heard from its tick's first sample as though the
  // device had never slept.
  bool render(std::span<std::int16_t> out, PaceClock::Clock::time_point at);

  // The stream's next sample on the program's sample clock.
  std::int64_t position() const { return renderer_.position(); }

 private:
  SegmentQueue* segments_;
  PaceClock* pace_;
  sound::SegmentRenderer renderer_;
  std::optional<PaceClock::Clock::time_point> lastTakenAt_;
  bool slept_ = false;
};

}  // namespace host::common
