// Placing the stream on the pace clock, and the pace clock's fix by the stream.
#include "host/web/audio_feed.h"

#include "sound/sample_clock.h"

namespace host::web {

std::span<const float> AudioFeed::render(std::size_t count,
                                         common::PaceClock::Clock::time_point at) {
  if (!lastAskedAt_ || at - *lastAskedAt_ > kAudioStallMs) {
    // Carrying on from the stream's old place would set the clock back by the whole gap and hold
    // the game still until the page's clock caught up.
    renderer_ = sound::SegmentRenderer(sound::samplesIn(pace_->nowNsAt(at)) - kAudioLatencySamples);
    filter_ = sound::SpeakerFilter();
  }
  lastAskedAt_ = at;
  pace_->samplesTaken(renderer_.position() + kAudioLatencySamples, at);
  samples_.assign(count, 0);
  renderer_.render(samples_, *segments_);
  filter_.process(samples_, gain_);
  out_.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    out_[i] = static_cast<float>(samples_[i]) / 32768.0f;
  return out_;
}

}  // namespace host::web
