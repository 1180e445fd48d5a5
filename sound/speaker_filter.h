// The shape of a small speaker for the rendered tone: a gentle high-pass and low-pass, then the
// volume from a comfortable level, so that the square wave does not tire the ear on headphones.
#pragma once

#include <cstdint>
#include <span>

#include "sound/square_wave.h"

namespace sound {

// Corner frequencies of the two one-pole sections (6 dB per octave each).
inline constexpr double kSpeakerHighPassHz = 120.0;
inline constexpr double kSpeakerLowPassHz = 5'000.0;
// The level at 100 %: a steady square wave tires the ear long before it sounds loud, so a tone
// averages about -20 dBFS and its edges peak near -14 dBFS, where other programs' sound sits.
inline constexpr float kSpeakerLevel = 0.47f;

class SpeakerFilter {
 public:
  explicit SpeakerFilter(int sampleRateHz = kSampleRateHz);

  // Shapes `samples` in place, continuing from the previous call, and scales them by `gain`
  // (0 silent, 1 the comfortable level), saturating at full scale rather than wrapping.
  void process(std::span<std::int16_t> samples, float gain);

 private:
  float highPassPole_;
  float lowPassCoefficient_;
  float previousInput_ = 0;
  float highPassed_ = 0;
  float lowPassed_ = 0;
};

}  // namespace sound
