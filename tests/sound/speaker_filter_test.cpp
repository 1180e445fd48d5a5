// The small speaker's filter: the game's tones passed, the volume, the state, the level.
#include "sound/speaker_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "sound/square_wave.h"

namespace sound {
namespace {

std::vector<std::int16_t> sine(double frequencyHz, double seconds, double amplitude) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kSampleRateHz));
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::int16_t>(
        std::lrint(amplitude * std::sin(2 * std::numbers::pi * frequencyHz * i / kSampleRateHz)));
  }
  return out;
}

double rms(const std::vector<std::int16_t>& samples, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i < samples.size(); ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(samples.size() - from));
}

// The filter's gain in dB for a steady tone, measured after it settles, its fixed level aside.
double gainDb(double frequencyHz, float volume = 1.0f) {
  auto samples = sine(frequencyHz, 0.5, 8000);
  const double in = rms(samples, samples.size() / 2);
  SpeakerFilter filter;
  filter.process(samples, volume);
  return 20 * std::log10(rms(samples, samples.size() / 2) / in / kSpeakerLevel);
}

TEST(SpeakerFilter, PassesTheGamesTonesAndSoftensTheExtremes) {
  struct Band {
    double frequencyHz;
    double minDb;
    double maxDb;
  };
  const Band bands[] = {
      {40, -100, -6},   // rumble: well down
      {131, -4, -1.5},  // the lowest note of the game: a little softer, as on a small speaker
      {440, -1, 0.1},  {1000, -1, 0.1},
      {2000, -1, 0.1}, {15000, -100, -6},  // the square wave's harsh top: well down
  };
  for (const Band& band : bands) {
    SCOPED_TRACE(band.frequencyHz);
    const double db = gainDb(band.frequencyHz);
    EXPECT_GE(db, band.minDb);
    EXPECT_LE(db, band.maxDb);
  }
}

TEST(SpeakerFilter, VolumeScalesAndZeroIsSilence) {
  EXPECT_NEAR(gainDb(1000, 0.5f) - gainDb(1000, 1.0f), 20 * std::log10(0.5), 0.05);
  auto samples = sine(1000, 0.1, 8000);
  SpeakerFilter filter;
  filter.process(samples, 0.0f);
  for (std::int16_t s : samples)
    ASSERT_EQ(s, 0);
}

TEST(SpeakerFilter, ASteadyOffsetDiesAwayAndTheStateCarriesAcrossCalls) {
  std::vector<std::int16_t> whole(4800, 8000);
  std::vector<std::int16_t> pieces = whole;
  SpeakerFilter once;
  once.process(whole, 1.0f);
  SpeakerFilter inPieces;
  for (std::size_t at = 0; at < pieces.size(); at += 256) {
    inPieces.process(std::span(pieces).subspan(at, std::min<std::size_t>(256, pieces.size() - at)),
                     1.0f);
  }
  EXPECT_EQ(whole, pieces);
  EXPECT_LT(std::abs(whole.back()), 20);  // 0.1 s: the speaker does not hold a push
}

TEST(SpeakerFilter, LoudEdgesSaturateInsteadOfWrapping) {
  // A full-scale square wave: the high-pass doubles each edge, far past what 16 bits hold.
  std::vector<std::int16_t> square(9600);
  for (std::size_t i = 0; i < square.size(); ++i)
    square[i] = (i / 480) % 2 == 0 ? -32000 : 32000;
  SpeakerFilter filter;
  filter.process(square, 2.0f);  // beyond the options' range, where the edges pass full scale
  for (std::size_t edge = 480; edge + 480 + 10 < square.size(); edge += 960) {
    EXPECT_GT(square[edge + 5], 20000) << edge;         // just after a rise
    EXPECT_LT(square[edge + 480 + 5], -20000) << edge;  // just after a fall
  }
}

double dbfs(double level) {
  return 20 * std::log10(level / 32768.0);
}

// The speaker's tones as the player hears them at 100 %: rendered square waves through the
// filter, from the game's lowest note to its highest, and a note struck after silence (its first
// edge is the filter's largest overshoot).
TEST(SpeakerFilter, AtFullVolumeATonesLevelIsComfortable) {
  for (int frequencyHz : {131, 262, 440, 523, 1047, 2093, 3000}) {
    SCOPED_TRACE(frequencyHz);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kSampleRateHz / 2));
    SquareWave wave;
    wave.render(samples, frequencyHz);
    SpeakerFilter filter;
    filter.process(samples, 1.0f);
    const auto peak = std::ranges::max(samples, {}, [](std::int16_t s) { return std::abs(s); });
    const double level = dbfs(rms(samples, 0));
    EXPECT_GE(level, -22.0);
    EXPECT_LE(level, -18.0);
    EXPECT_LE(dbfs(std::abs(peak)), -12.0);
  }
}

}  // namespace
}  // namespace sound
