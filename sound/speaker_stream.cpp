// The speaker as an audio stream, ticks placed on the sample clock by exact integer arithmetic.
#include "sound/speaker_stream.h"

#include <algorithm>

#include "sound/sample_clock.h"

namespace sound {

void SpeakerStream::fill(std::span<std::int16_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    while (sampleClock_ == nextTickSample_) {
      if (const std::optional<ToneSegment> taken = playback_->tick(); taken && listener_) {
        listener_(TimedSegment{nextTick_, *taken});
      }
      ++nextTick_;
      nextTickSample_ = firstSampleOfTick(nextTick_);
    }
    const auto run = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(out.size() - done), nextTickSample_ - sampleClock_));
    wave_.render(out.subspan(done, run), playback_->frequencyHz());
    done += run;
    sampleClock_ += static_cast<std::int64_t>(run);
  }
}

}  // namespace sound
