// The speaker as an audio stream: the device's sample clock drives the playback ticks, and the
// square wave sounds whatever playback plays between them. For an audio callback: fill() neither
// allocates nor locks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "sound/playback.h"
#include "sound/square_wave.h"
#include "sound/timed_segment.h"

namespace sound {

class SpeakerStream {
 public:
  // Hears each segment as playback takes it, with the stream's tick number (on the audio thread).
  using SegmentListener = std::function<void(const TimedSegment&)>;

  explicit SpeakerStream(Playback& playback, SegmentListener listener = {})
      : playback_(&playback), listener_(std::move(listener)) {}

  // The next out.size() samples at 48 kHz, running each tick at the first sample of its time.
  void fill(std::span<std::int16_t> out);

  // Samples produced so far, and the number of the next tick to run (tick 0 falls on sample 0).
  std::int64_t samplesRendered() const { return sampleClock_; }
  std::int64_t nextTick() const { return nextTick_; }

 private:
  Playback* playback_;
  SegmentListener listener_;
  SquareWave wave_;
  std::int64_t sampleClock_ = 0;
  std::int64_t nextTick_ = 0;
  std::int64_t nextTickSample_ = 0;
};

}  // namespace sound
