// The speaker on the sound card: an SDL audio device at 48 kHz whose callback renders the tone
// segments that the game thread's playback took, a fixed latency after their ticks, shapes them,
// and sets the pace clock by its sample clock. Without a device the game keeps the wall clock's
// pace, in silence. After a stretch of silence the audio thread sleeps until the game thread
// pushes the next segment.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <memory>
#include <span>

#include "host/common/audio_stream.h"
#include "host/common/pace_clock.h"
#include "host/common/segment_queue.h"
#include "sound/segment_renderer.h"
#include "sound/speaker_filter.h"

namespace host::sdl {

class AudioOutput {
 public:
  // Opens the device; nothing plays until start(). Without a device: a message, and silence.
  // `segments` wakes the device from its sleep; set before the game thread pushes any.
  AudioOutput(common::SegmentQueue& segments, common::PaceClock& pace, float gain);
  // At the program's end: stops the callback and closes the device, and the audio subsystem
  // with it. A stalled device that does not close at once is left open to the process's end,
  // and the audio subsystem too (audioDeviceLeftOpen() says so): quitting SDL would wait for it
  // for good.
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void start();

 private:
  struct DeviceWake;
  static void deviceCallback(void* self, Uint8* stream, int lengthBytes);
  void fill(std::span<std::int16_t> out);
  void sleepUntilWoken();

  common::AudioStream stream_;
  sound::SpeakerFilter filter_;
  float gain_;
  SDL_AudioDeviceID device_ = 0;
  std::shared_ptr<DeviceWake> wake_;
};

// Whether an AudioOutput left its stalled device open: SDL must then not be quit, nor the
// process's files flushed by exit(), both of which would wait for the device for good.
bool audioDeviceLeftOpen();

}  // namespace host::sdl
