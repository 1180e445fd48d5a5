// The speaker on the sound card: an SDL audio device at 48 kHz whose callback renders the tone
// segments that the game thread's playback took, a fixed latency after their ticks, shapes them,
// and sets the pace clock by its sample clock. Without a device the game keeps the wall clock's
// pace, in silence.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <span>

#include "host/sdl/pace_clock.h"
#include "host/sdl/segment_renderer.h"
#include "sound/speaker_filter.h"

namespace host::sdl {

// About 10.7 ms: large enough not to crackle and to wake the audio thread only 94 times a
// second, small enough for a short latency.
inline constexpr int kAudioBufferSamples = 512;
// How long after its tick a segment sounds: three buffers, about 32 ms, so that every segment
// has arrived before its first sample is rendered, though the callbacks come unevenly and the
// game thread may have slept up to a millisecond past the tick.
inline constexpr std::int64_t kAudioLatencySamples = 3 * kAudioBufferSamples;

class AudioOutput {
 public:
  // Opens the device; nothing plays until start(). Without a device: a message, and silence.
  AudioOutput(SegmentQueue& segments, PaceClock& pace, float gain);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void start();
  bool hasDevice() const { return device_ != 0; }

 private:
  static void deviceCallback(void* self, Uint8* stream, int lengthBytes);
  void fill(std::span<std::int16_t> out);

  SegmentQueue* segments_;
  PaceClock* pace_;
  SegmentRenderer renderer_;
  bool rendering_ = false;  // audio thread: the renderer has been placed on the sample clock
  sound::SpeakerFilter filter_;
  float gain_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace host::sdl
