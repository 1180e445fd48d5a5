// One-pole high-pass and low-pass sections in series, then the gain.
#include "sound/speaker_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sound {

namespace {

float poleFor(double cornerHz, int sampleRateHz) {
  return static_cast<float>(std::exp(-2.0 * std::numbers::pi * cornerHz / sampleRateHz));
}

// Below this the filter state only decays; flushing it keeps silence free of denormals.
constexpr float kNegligible = 1e-12f;

}  // namespace

SpeakerFilter::SpeakerFilter(int sampleRateHz)
    : highPassPole_(poleFor(kSpeakerHighPassHz, sampleRateHz)),
      lowPassCoefficient_(1.0f - poleFor(kSpeakerLowPassHz, sampleRateHz)) {}

void SpeakerFilter::process(std::span<std::int16_t> samples, float gain) {
  // Silence in, filter at rest: silence out, and nothing to compute.
  const bool atRest = previousInput_ == 0 && highPassed_ == 0 && lowPassed_ == 0;
  if (atRest && std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }))
    return;
  const float scale = gain * kSpeakerLevel;
  for (auto& sample : samples) {
    const auto input = static_cast<float>(sample);
    highPassed_ = highPassPole_ * (highPassed_ + input - previousInput_);
    previousInput_ = input;
    lowPassed_ += lowPassCoefficient_ * (highPassed_ - lowPassed_);
    if (std::fabs(highPassed_) < kNegligible) highPassed_ = 0;
    if (std::fabs(lowPassed_) < kNegligible) lowPassed_ = 0;
    const float scaled = std::clamp(lowPassed_ * scale, -32768.0f, 32767.0f);
    sample = static_cast<std::int16_t>(std::lrint(scaled));
  }
}

}  // namespace sound
