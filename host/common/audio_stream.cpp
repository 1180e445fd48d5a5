// Placing the stream on the pace clock, and the pace clock's fix by the stream.
#include "host/common/audio_stream.h"

#include "sound/sample_clock.h"

namespace host::common {

bool AudioStream::render(std::span<std::int16_t> out, PaceClock::Clock::time_point at) {
  if (slept_ || !lastTakenAt_ || at - *lastTakenAt_ > kDeviceStallMs) {
    // The first samples, or the first after a sleep or a stall: the stream joins the pace clock
    // where it stands, a latency behind. Carrying on from the stream's old place would set the
    // clock back by the whole gap and hold the game still until the wall clock caught up.
    renderer_ = sound::SegmentRenderer(sound::samplesIn(pace_->nowNsAt(at)) - kAudioLatencySamples);
  }
  lastTakenAt_ = at;
  slept_ = false;
  // From now on the device's consumption is the clock: the sample about to be rendered is due
  // a latency from now.
  pace_->samplesTaken(renderer_.position() + kAudioLatencySamples, at);
  renderer_.render(out, *segments_);
  slept_ =
      renderer_.silentSamples() >= kSilenceBeforeSleepSamples && segments_->sleepUnlessPending();
  return slept_;
}

}  // namespace host::common
