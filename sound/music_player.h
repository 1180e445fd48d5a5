// playMusic: reads a music string, queues its tones and, in the foreground mode, holds the caller
// until the music is all but over. Runs on the game thread; its wait is no dispatch point.
#pragma once

#include <string_view>

#include "services/emulated_clock.h"
#include "sound/music_settings.h"
#include "sound/playback.h"
#include "sound/tone_queue.h"

namespace sound {

class MusicPlayer {
 public:
  MusicPlayer(ToneQueue& queue, Playback& playback, services::EmulatedClock& clock)
      : queue_(&queue), playback_(&playback), clock_(&clock) {}

  // Plays one music string. A bad element stops the program with "Illegal function call".
  void playMusic(std::string_view musicString);
  // The restart of a new game: default settings, silence, an empty queue, playback idle.
  void reset();

  const MusicSettings& settings() const { return settings_; }

 private:
  // Appends one segment; a full queue is waited out, with playback running, until room is made.
  void queueSegment(const ToneSegment& segment);
  // Ticks pass until at most one note has not begun and the one playing is in its final tick.
  void waitForAllButTheLastNote();

  ToneQueue* queue_;
  Playback* playback_;
  services::EmulatedClock* clock_;
  MusicSettings settings_{};
};

}  // namespace sound
