// The speaker for the page's audio node: the segments the game's playback took, rendered on the
// program's sample clock a fixed latency after their ticks, shaped as the window shapes them, and
// the pace clock set by the samples the node asks for. A node that stops asking (audio not yet
// allowed, the context suspended) leaves the pace on the page's clock; when it asks again the
// stream resumes where that clock stands.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/common/pace_clock.h"
#include "sound/segment_renderer.h"
#include "sound/speaker_filter.h"

namespace host::web {

// The node asks for this many samples at a time: about 10.7 ms, as the window's buffer.
inline constexpr int kAudioChunkSamples = 512;
// How far behind the pace the rendered sample lies: three chunks, so that every segment has
// arrived though the page's event loop answers the node unevenly.
inline constexpr std::int64_t kAudioLatencySamples = 3 * kAudioChunkSamples;
// A node that asked for nothing this long has stopped; the stream then starts afresh.
inline constexpr std::chrono::milliseconds kAudioStallMs{100};

class AudioFeed {
 public:
  AudioFeed(sound::SegmentQueue& segments, common::PaceClock& pace)
      : segments_(&segments), pace_(&pace) {}

  // The next `count` samples, as the node's floats in [-1, 1], asked for at `at`.
  std::span<const float> render(std::size_t count, common::PaceClock::Clock::time_point at);

  // 0 silent, 1 the window's level at 100 %.
  void setGain(float gain) { gain_ = gain; }

 private:
  sound::SegmentQueue* segments_;
  common::PaceClock* pace_;
  sound::SegmentRenderer renderer_;
  sound::SpeakerFilter filter_;
  float gain_ = 1.0f;
  std::optional<common::PaceClock::Clock::time_point> lastAskedAt_;
  std::vector<std::int16_t> samples_;
  std::vector<float> out_;
};

}  // namespace host::web
