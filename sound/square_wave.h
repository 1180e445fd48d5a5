// The speaker's sound: a band-limited square wave of the timer's output frequency, silence for
// rests, gaps and idle. One renderer for both hosts: the audio device's callback and the
// headless WAV writer call it the same way.
#pragma once

#include <cstdint>
#include <span>

namespace sound {

inline constexpr int kSampleRateHz = 48'000;

// A 16-bit sample as the float samples that WebAudio and some encoders take, where full scale
// (32768) is 1.
inline constexpr float kSampleFullScale = 32768.0f;
constexpr float sampleAsFloat(std::int16_t sample) {
  return static_cast<float>(sample) / kSampleFullScale;
}
// The speaker's tone comes from the timer with divisor 1 193 180 / frequency, rounded down. The
// machine's sound routine works the divisor out from this round figure, not from the timer's
// true 1 193 182 Hz (services::kTimerClockHz, which the music's ticks keep): the pitch follows
// that divisor, so the two figures differ on purpose.
inline constexpr std::int64_t kSpeakerClockHz = 1'193'180;

// The frequency the speaker really makes for a requested note frequency.
constexpr double speakerFrequencyHz(int requestedHz) {
  const std::int64_t divisor = kSpeakerClockHz / requestedHz;
  return static_cast<double>(kSpeakerClockHz) / static_cast<double>(divisor);
}

class SquareWave {
 public:
  // Appends samples of the tone `frequencyHz` (0: silence), continuing the phase. Rendering a run
  // in one call or in several gives the same samples.
  void render(std::span<std::int16_t> out, int frequencyHz);
  // Peak amplitude: well below full scale, comfortable at a normal volume.
  static constexpr std::int16_t kAmplitude = 8000;

 private:
  double phase_ = 0;      // 0-1 within the current period
  double phaseStep_ = 0;  // of a period per sample, at lastFrequencyHz_
  int lastFrequencyHz_ = 0;
};

}  // namespace sound
