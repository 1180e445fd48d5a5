// The speaker on the sound card: an SDL audio device at 48 kHz whose callback runs the playback
// ticks from its sample clock, renders the tone and shapes it. Without a device, a small timer
// thread runs the same ticks on the wall clock, so the game keeps its pace in silence.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <span>
#include <stop_token>
#include <thread>

#include "sound/playback.h"
#include "sound/speaker_filter.h"
#include "sound/speaker_stream.h"

namespace host::sdl {

// About 10.7 ms: small enough that the music's waits see each tick soon (a note lasts 10.3 ms,
// and the next string is queued within a couple of milliseconds of the wait's end), large
// enough not to crackle and to wake the audio thread only 94 times a second.
inline constexpr int kAudioBufferSamples = 512;

class AudioOutput {
 public:
  // Opens the device (or the silent timer when there is none); nothing runs until start().
  AudioOutput(sound::Playback& playback, float gain);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void start();
  bool hasDevice() const { return device_ != 0; }

 private:
  static void deviceCallback(void* self, Uint8* stream, int lengthBytes);
  void fill(std::span<std::int16_t> out);
  void runTimer(std::stop_token stop);

  sound::SpeakerStream stream_;
  sound::SpeakerFilter filter_;
  float gain_;
  SDL_AudioDeviceID device_ = 0;
  std::jthread timer_;
};

}  // namespace host::sdl
