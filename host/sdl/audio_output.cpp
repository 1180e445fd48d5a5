// The audio device's life and its callback: the stream at its samples, the speaker's shape.
#include "host/sdl/audio_output.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "host/common/quoted.h"

namespace host::sdl {

namespace {

// How long the program's end waits for the device to close. A device that keeps taking samples
// closes within a buffer or two.
constexpr std::chrono::milliseconds kCloseWaitMs{200};

// Closing a device joins SDL's audio thread, which a stalled device (a sound server that stopped
// reading, a pipe that nobody drains) holds in a write for good. So the closing runs on a thread
// of its own, and is abandoned if it has not finished in time: the process is ending, and its
// end takes both threads with it.
bool closedWithin(SDL_AudioDeviceID device, std::chrono::milliseconds patience) {
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  std::thread([device, closed] {
    SDL_CloseAudioDevice(device);
    closed->set_value();
  }).detach();
  return done.wait_for(patience) == std::future_status::ready;
}

std::atomic<bool> deviceLeftOpen{false};

}  // namespace

// The audio thread asleep in the callback, and its wake: the game thread's next segment, or the
// output's end.
struct AudioOutput::DeviceWake {
  std::mutex mutex;
  std::condition_variable woken;
  bool wakePending = false;  // a push came since the stream went to sleep
  bool closing = false;      // no more sleeps: the device is about to close
};

bool audioDeviceLeftOpen() {
  return deviceLeftOpen.load();
}

AudioOutput::AudioOutput(common::SegmentQueue& segments, common::PaceClock& pace, float gain)
    : stream_(segments, pace), gain_(gain) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec wanted{};
    wanted.freq = sound::kSampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = common::kAudioBufferSamples;
    wanted.callback = &AudioOutput::deviceCallback;
    wanted.userdata = this;
    // No changes allowed: SDL converts to whatever the device really takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  }
  if (device_ == 0) {
    std::fprintf(stderr, "intercept-shield: no sound (%s); playing silently\n",
                 common::printable(SDL_GetError()).c_str());
    return;
  }
  // The next segment wakes the audio thread from its sleep in the callback. A wake that comes
  // before the callback has begun to wait is kept for it, so none is lost.
  wake_ = std::make_shared<DeviceWake>();
  segments.setWake([wake = wake_] {
    const std::lock_guard lock(wake->mutex);
    wake->wakePending = true;
    wake->woken.notify_one();
  });
}

AudioOutput::~AudioOutput() {
  if (device_ != 0) {
    {
      // A callback asleep would hold SDL's device lock, which pausing and closing take: it
      // returns now, and sleeps no more.
      const std::lock_guard lock(wake_->mutex);
      wake_->closing = true;
      wake_->woken.notify_one();
    }
    // Pausing takes the lock that SDL's audio thread holds only while it calls back, never while
    // it writes: so it returns at once even from a stalled device, and no callback can reach
    // this object afterwards, should the device ever wake.
    SDL_PauseAudioDevice(device_, 1);
    if (!closedWithin(device_, kCloseWaitMs)) {
      deviceLeftOpen.store(true);  // left open, with its subsystem
      return;
    }
  }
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
  const bool asleep = stream_.render(out, common::PaceClock::Clock::now());
  filter_.process(out, gain_);
  if (asleep) sleepUntilWoken();
}

void AudioOutput::sleepUntilWoken() {
  // SDL's audio thread waits here, in the callback, and costs nothing: pausing the device would
  // leave it feeding the device silence ninety times a second. The device runs dry meanwhile
  // (its sound server plays silence), and takes up again from the next callback, which the stream
  // places on the pace clock afresh.
  std::unique_lock lock(wake_->mutex);
  wake_->woken.wait(lock, [this] { return wake_->wakePending || wake_->closing; });
  wake_->wakePending = false;
}

}  // namespace host::sdl
