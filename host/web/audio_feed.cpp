// The stream's samples through the filter, scaled to the floats WebAudio takes.
#include "host/web/audio_feed.h"

namespace host::web {

std::span<const float> AudioFeed::render(std::size_t count,
                                         common::PaceClock::Clock::time_point at) {
  samples_.resize(count);
  stream_.render(samples_, at);
  filter_.process(samples_, gain_);
  out_.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    out_[i] = static_cast<float>(samples_[i]) / 32768.0f;
  return out_;
}

}  // namespace host::web
