// The speaker for the page's audio node: the window's stream of the game's segments on the
// program's sample clock (which sets the pace clock by the samples the node asks for), shaped by
// the window's speaker filter at the window's level, as the node's floats.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common/audio_stream.h"
#include "host/common/segment_queue.h"
#include "sound/speaker_filter.h"

namespace host::web {

class AudioFeed {
 public:
  AudioFeed(common::SegmentQueue& segments, common::PaceClock& pace) : stream_(segments, pace) {}

  // The next `count` samples in [-1, 1], asked for at `at`.
  std::span<const float> render(std::size_t count, common::PaceClock::Clock::time_point at);

  // 0 silent, 1 the window's level at 100 %.
  void setGain(float gain) { gain_ = gain; }

 private:
  common::AudioStream stream_;
  sound::SpeakerFilter filter_;
  float gain_ = 1.0f;
  std::vector<std::int16_t> samples_;
  std::vector<float> out_;
};

}  // namespace host::web
