// The tone log rendered to samples, with the same wave and the same tick arithmetic as the stream.
#include "sound/tone_render.h"

#include <algorithm>

#include "sound/sample_clock.h"
#include "sound/square_wave.h"

namespace sound {

std::vector<std::int16_t> renderTimedSegments(std::span<const TimedSegment> log,
                                              std::int64_t sampleCount) {
  std::vector<std::int16_t> samples(
      static_cast<std::size_t>(std::max<std::int64_t>(sampleCount, 0)));
  const std::span<std::int16_t> out(samples);
  SquareWave wave;
  std::int64_t done = 0;
  const auto renderUntil = [&](std::int64_t end, int frequencyHz) {
    end = std::clamp<std::int64_t>(end, done, static_cast<std::int64_t>(samples.size()));
    wave.render(out.subspan(static_cast<std::size_t>(done), static_cast<std::size_t>(end - done)),
                frequencyHz);
    done = end;
  };
  for (std::size_t i = 0; i < log.size(); ++i) {
    const TimedSegment& entry = log[i];
    renderUntil(firstSampleOfTick(entry.startTick), 0);  // idle before it
    std::int64_t endTick = entry.startTick + entry.segment.ticks;
    // A segment cut short (playback stopped and started again) ends where the next one begins.
    if (i + 1 < log.size()) endTick = std::min(endTick, log[i + 1].startTick);
    const bool sounds = entry.segment.kind == ToneSegment::Kind::note;
    renderUntil(firstSampleOfTick(endTick), sounds ? entry.segment.frequencyHz : 0);
  }
  renderUntil(static_cast<std::int64_t>(samples.size()), 0);
  return samples;
}

}  // namespace sound
