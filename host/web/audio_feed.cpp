// The stream's samples through the filter, scaled to the floats WebAudio takes.
#include "host/web/audio_feed.h"

#include "sound/square_wave.h"

namespace host::web {

std::span<const float> AudioFeed::render(std::size_t count,
                                         common::PaceClock::Clock::time_point at) {
  samples_.resize(count);
  stream_.render(samples_, at);
  filter_.process(samples_, gain_);
  out_.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    out_[i] = sound::sampleAsFloat(samples_[i]);
  return out_;
}

}  // namespace host::web
