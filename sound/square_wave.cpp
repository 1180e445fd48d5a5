// A square wave band-limited with PolyBLEP: each edge is smoothed over the two samples around it,
// which removes most of the aliasing of the high notes for a few operations a sample.
#include "sound/square_wave.h"

#include <algorithm>

namespace sound {
namespace {

// The correction near an edge at phase 0 of a step from -1 to +1, for a phase increment of `step`.
double polyBlep(double phase, double step, double stepsPerPhase) {
  if (phase < step) {
    const double t = phase * stepsPerPhase;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) * stepsPerPhase;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

std::int16_t toSample(double level) {
  const double scaled = std::clamp(level, -1.0, 1.0) * SquareWave::kAmplitude;
  return static_cast<std::int16_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

}  // namespace

void SquareWave::render(std::span<std::int16_t> out, int frequencyHz) {
  if (out.empty()) return;
  if (frequencyHz <= 0) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    // The timer starts a new tone on a rising edge.
    phase_ = 0;
    lastFrequencyHz_ = 0;
    return;
  }
  if (frequencyHz != lastFrequencyHz_) {
    lastFrequencyHz_ = frequencyHz;
    // A change of tone keeps the phase, as the timer finishes its half period at the old count.
    phaseStep_ = speakerFrequencyHz(frequencyHz) / kSampleRateHz;
  }
  const double stepsPerPhase = 1.0 / phaseStep_;
  for (std::int16_t& sample : out) {
    const double halfPhase = phase_ < 0.5 ? phase_ + 0.5 : phase_ - 0.5;
    double level = phase_ < 0.5 ? 1.0 : -1.0;
    level += polyBlep(phase_, phaseStep_, stepsPerPhase) -
             polyBlep(halfPhase, phaseStep_, stepsPerPhase);
    sample = toSample(level);
    phase_ += phaseStep_;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

}  // namespace sound
