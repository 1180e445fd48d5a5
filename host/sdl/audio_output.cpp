// The audio callback: the segments at their samples, the speaker's shape, the pace clock's fix.
#include "host/sdl/audio_output.h"

#include <SDL.h>

#include <cstdio>

#include "host/headless/speaker_render.h"

namespace host::sdl {

AudioOutput::AudioOutput(SegmentQueue& segments, PaceClock& pace, float gain)
    : segments_(&segments), pace_(&pace), gain_(gain) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec wanted{};
    wanted.freq = sound::kSampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kAudioBufferSamples;
    wanted.callback = &AudioOutput::deviceCallback;
    wanted.userdata = this;
    // No changes allowed: SDL converts to whatever the device really takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  }
  if (device_ == 0) {
    std::fprintf(stderr, "intercept-shield: no sound (%s); playing silently\n", SDL_GetError());
  }
}

AudioOutput::~AudioOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::start() {
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::deviceCallback(void* self, Uint8* stream, int lengthBytes) {
  const std::span out(reinterpret_cast<std::int16_t*>(stream),
                      static_cast<std::size_t>(lengthBytes) / sizeof(std::int16_t));
  static_cast<AudioOutput*>(self)->fill(out);
}

void AudioOutput::fill(std::span<std::int16_t> out) {
  const PaceClock::Clock::time_point now = PaceClock::Clock::now();
  if (!rendering_) {
    // The first callback: the stream joins the pace clock where it stands, a latency behind.
    renderer_ = SegmentRenderer(headless::samplesIn(pace_->nowNsAt(now)) - kAudioLatencySamples);
    rendering_ = true;
  }
  // From now on the device's consumption is the clock: the sample about to be rendered is due
  // a latency from now.
  pace_->samplesTaken(renderer_.position() + kAudioLatencySamples, now);
  renderer_.render(out, *segments_);
  filter_.process(out, gain_);
}

}  // namespace host::sdl
