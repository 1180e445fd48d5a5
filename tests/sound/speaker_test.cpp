// The speaker's samples: a note's pitch and length measured from the wave, its place in time,
// band-limiting of the high notes, and the same samples from the audio stream and the tone log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "services/emulated_time.h"
#include "sound/playback.h"
#include "sound/sample_clock.h"
#include "sound/square_wave.h"
#include "sound/tone_queue.h"
#include "sound/tone_render.h"

namespace sound {
namespace {

using Kind = ToneSegment::Kind;

// Samples k with out[k-1] < 0 <= out[k]: one per period of a square wave.
std::vector<std::size_t> risingCrossings(std::span<const std::int16_t> samples) {
  std::vector<std::size_t> crossings;
  for (std::size_t k = 1; k < samples.size(); ++k) {
    if (samples[k - 1] < 0 && samples[k] >= 0) crossings.push_back(k);
  }
  return crossings;
}

double measuredFrequencyHz(std::span<const std::int16_t> samples) {
  const auto crossings = risingCrossings(samples);
  if (crossings.size() < 2) return 0;
  return static_cast<double>(crossings.size() - 1) * kSampleRateHz /
         static_cast<double>(crossings.back() - crossings.front());
}

TEST(Speaker, ANoteFromTheToneLogHasItsPitchItsLengthAndItsPlaceInTime) {
  // One second in, A of octave 2 for 291 ticks (0.4995 s).
  constexpr std::int64_t kStartTick = 583;
  const TimedSegment log[] = {{kStartTick, {Kind::note, 291, 440}}};
  const auto samples = renderTimedSegments(log, 2 * kSampleRateHz);
  ASSERT_EQ(samples.size(), 2u * kSampleRateHz);

  const auto loud = [](std::int16_t s) { return std::abs(s) > SquareWave::kAmplitude / 2; };
  const auto onset = std::find_if(samples.begin(), samples.end(), loud) - samples.begin();
  const auto end = samples.rend() - std::find_if(samples.rbegin(), samples.rend(), loud);
  const double onsetS = static_cast<double>(onset) / kSampleRateHz;
  const double startS = static_cast<double>(kStartTick * services::kTickPeriods) /
                        static_cast<double>(services::kTimerClockHz);
  EXPECT_NEAR(onsetS, startS, 0.004);
  const double lengthS = static_cast<double>(end - onset) / kSampleRateHz;
  EXPECT_NEAR(lengthS, 291.0 * 2048 / 1'193'182, 0.0005);

  const std::span<const std::int16_t> note(samples.data() + onset,
                                           static_cast<std::size_t>(end - onset));
  // The timer makes 1 193 180 / 2711 = 440.13 Hz.
  EXPECT_NEAR(measuredFrequencyHz(note), 440.13, 0.5);
  const auto peak = std::abs(*std::max_element(
      note.begin(), note.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); }));
  EXPECT_LE(peak, SquareWave::kAmplitude);
  EXPECT_GE(peak, SquareWave::kAmplitude * 9 / 10);
  // Silence before and after it.
  EXPECT_TRUE(
      std::all_of(samples.begin(), samples.begin() + onset - 2, [](auto s) { return s == 0; }));
  EXPECT_TRUE(std::all_of(samples.begin() + end + 1, samples.end(), [](auto s) { return s == 0; }));
}

TEST(Speaker, PitchesAcrossTheRangeAreTheTimersFrequencies) {
  for (int hz : {65, 131, 1047, 3951, 7902}) {
    SquareWave wave;
    std::vector<std::int16_t> samples(kSampleRateHz);
    wave.render(samples, hz);
    EXPECT_NEAR(measuredFrequencyHz(samples), speakerFrequencyHz(hz), 0.5) << hz;
  }
  EXPECT_NEAR(speakerFrequencyHz(7902), 7954.5, 0.1);  // divisor 150
}

// Energy of the Hann-windowed samples at `hz`.
double energyAt(std::span<const std::int16_t> samples, double hz) {
  double re = 0, im = 0;
  const double n = static_cast<double>(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(k) / n);
    const double angle = 2 * std::numbers::pi * hz * static_cast<double>(k) / kSampleRateHz;
    re += window * samples[k] * std::cos(angle);
    im += window * samples[k] * std::sin(angle);
  }
  return re * re + im * im;
}

TEST(Speaker, HighNotesDoNotAlias) {
  // A square wave has harmonics only at odd multiples of its pitch, so anything below the pitch
  // is an alias folded back from above half the sample rate. Unfiltered, these notes show aliases
  // about 20 dB below their pitch.
  for (int hz : {3951, 5274, 7902}) {
    SquareWave wave;
    std::vector<std::int16_t> samples(4800);
    wave.render(samples, hz);
    const double pitchHz = speakerFrequencyHz(hz);
    const double fundamental = energyAt(samples, pitchHz);
    double worstAlias = 0;
    for (double alias = 200; alias < pitchHz - 300; alias += 10) {
      worstAlias = std::max(worstAlias, energyAt(samples, alias));
    }
    EXPECT_LT(10 * std::log10(worstAlias / fundamental), -40.0) << hz;
  }
}

TEST(Speaker, AChangeOfToneKeepsThePhaseAndSilenceIsSilent) {
  SquareWave wave;
  std::vector<std::int16_t> samples(2060);
  const std::span<std::int16_t> out(samples);
  wave.render(out.subspan(0, 60), 440);  // ends early in the low half of a period
  wave.render(out.subspan(60, 1000), 494);
  wave.render(out.subspan(1060, 500), 0);
  wave.render(out.subspan(1560, 500), 7902);

  // No pulse shorter than half a period of either tone: the new tone takes over the old phase.
  std::vector<std::size_t> crossings;
  for (std::size_t k = 1; k < 1060; ++k) {
    if ((samples[k - 1] < 0) != (samples[k] < 0)) crossings.push_back(k);
  }
  ASSERT_GT(crossings.size(), 10u);
  std::vector<std::size_t> halfPeriods(crossings.size());
  std::adjacent_difference(crossings.begin(), crossings.end(), halfPeriods.begin());
  EXPECT_GE(*std::min_element(halfPeriods.begin() + 1, halfPeriods.end()), 47u);  // 48.6 at 494 Hz

  EXPECT_TRUE(
      std::all_of(samples.begin() + 1060, samples.begin() + 1560, [](auto s) { return s == 0; }));
  // No step larger than the wave's own edge from one level to the other.
  int worstStep = 0;
  for (std::size_t k = 1; k < samples.size(); ++k) {
    worstStep = std::max(worstStep, std::abs(samples[k] - samples[k - 1]));
  }
  EXPECT_LE(worstStep, 2 * SquareWave::kAmplitude);
}

}  // namespace
}  // namespace sound
