// The audio callback, and the silent stand-in for a machine without sound.
#include "host/sdl/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace host::sdl {

namespace {

// The stand-in's pace: it catches up with the wall clock this often.
constexpr auto kTimerPeriod = std::chrono::milliseconds(2);

}  // namespace

AudioOutput::AudioOutput(sound::Playback& playback, float gain) : stream_(playback), gain_(gain) {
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
  if (timer_.joinable()) {
    timer_.request_stop();
    timer_.join();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::start() {
  if (device_ != 0) {
    SDL_PauseAudioDevice(device_, 0);
  } else {
    timer_ = std::jthread([this](std::stop_token stop) { runTimer(std::move(stop)); });
  }
}

void AudioOutput::deviceCallback(void* self, Uint8* stream, int lengthBytes) {
  const std::span out(reinterpret_cast<std::int16_t*>(stream),
                      static_cast<std::size_t>(lengthBytes) / sizeof(std::int16_t));
  static_cast<AudioOutput*>(self)->fill(out);
}

void AudioOutput::fill(std::span<std::int16_t> out) {
  stream_.fill(out);
  filter_.process(out, gain_);
}

void AudioOutput::runTimer(std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::array<std::int16_t, kAudioBufferSamples> discarded{};
  while (!stop.stop_requested()) {
    std::this_thread::sleep_for(kTimerPeriod);
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    // The same sample clock as a device's: sample k falls at k / 48 000 s.
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    const std::int64_t due = elapsed.count() / kNsPerSecond * sound::kSampleRateHz +
                             elapsed.count() % kNsPerSecond * sound::kSampleRateHz / kNsPerSecond;
    while (stream_.samplesRendered() < due) {
      const auto count = static_cast<std::size_t>(
          std::min<std::int64_t>(due - stream_.samplesRendered(), kAudioBufferSamples));
      stream_.fill(std::span(discarded).first(count));
    }
  }
}

}  // namespace host::sdl
