// The tone log rendered to samples, with the same wave and the same tick arithmetic as the stream.
#include "sound/tone_render.h"

#include <algorithm>
#include <functional>

#include "sound/sample_clock.h"
#include "sound/square_wave.h"

namespace sound {

// Walks the log once and turns it into stretches of silence and tone, all drawn by one SquareWave
// so that the phase carries on across pieces. Samples gather in one reused buffer that goes to the
// callback when full, and renderTimedSegments joins those pieces into a vector. Time only moves
// forward, so entries must be in order of start tick.
void renderTimedSegmentsInPieces(std::span<const TimedSegment> log, std::int64_t sampleCount,
                                 std::size_t pieceSamples,
                                 const std::function<void(std::span<const std::int16_t>)>& take) {
  // Clamping in renderUntil needs done <= sampleCount, which a negative count would break at once.
  sampleCount = std::max<std::int64_t>(sampleCount, 0);
  // With no room in the buffer, renderUntil would never advance, so 0 becomes 1.
  std::vector<std::int16_t> piece(std::max<std::size_t>(pieceSamples, 1));
  std::size_t filled = 0;
  SquareWave wave;
  std::int64_t done = 0;
  const auto renderUntil = [&](std::int64_t end, int frequencyHz) {
    // An end already passed renders nothing.
    end = std::clamp<std::int64_t>(end, done, sampleCount);
    while (done < end) {
      const auto count = static_cast<std::size_t>(
          std::min<std::int64_t>(end - done, static_cast<std::int64_t>(piece.size() - filled)));
      wave.render(std::span(piece).subspan(filled, count), frequencyHz);
      filled += count;
      done += static_cast<std::int64_t>(count);
      if (filled == piece.size()) {
        // The next piece overwrites this buffer, so the callback must copy what it keeps.
        take(piece);
        filled = 0;
      }
    }
  };
  for (std::size_t i = 0; i < log.size() && done < sampleCount; ++i) {
    const TimedSegment& entry = log[i];
    renderUntil(firstSampleOfTick(entry.startTick), 0);  // idle before it
    // The end is exclusive: start 10 with 8 ticks gives 18, and a next entry at 14 cuts it to 14.
    std::int64_t endTick = entry.startTick + entry.segment.ticks;
    // A segment cut short (playback stopped and started again) ends where the next one begins.
    if (i + 1 < log.size()) endTick = std::min(endTick, log[i + 1].startTick);
    const bool sounds = entry.segment.kind == ToneSegment::Kind::note;
    renderUntil(firstSampleOfTick(endTick), sounds ? entry.segment.frequencyHz : 0);
  }
  renderUntil(sampleCount, 0);
  if (filled > 0) take(std::span(piece).first(filled));
}

std::vector<std::int16_t> renderTimedSegments(std::span<const TimedSegment> log,
                                              std::int64_t sampleCount) {
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<std::size_t>(std::max<std::int64_t>(sampleCount, 0)));
  renderTimedSegmentsInPieces(log, sampleCount, kSampleRateHz,
                              [&samples](std::span<const std::int16_t> piece) {
                                samples.insert(samples.end(), piece.begin(), piece.end());
                              });
  return samples;
}

}  // namespace sound
