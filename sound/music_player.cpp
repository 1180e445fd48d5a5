// playMusic: the string read into the tone queue, playback started, and the foreground wait.
#include "sound/music_player.h"

#include "services/emulated_time.h"
#include "sound/music_string_reader.h"

namespace sound {

void MusicPlayer::playMusic(std::string_view musicString) {
  clock_->advance(services::cost::kStepNs);
  MusicStringReader reader(musicString, settings_);
  bool queuedAny = false;
  while (const std::optional<NoteSegments> note = reader.next()) {
    queueSegment(note->sound);
    if (note->gap) queueSegment(*note->gap);
    queuedAny = true;
  }
  if (queuedAny) playback_->start();
  if (settings_.mode == MusicSettings::Mode::foreground) waitForAllButTheLastNote();
}

void MusicPlayer::queueSegment(const ToneSegment& segment) {
  while (!queue_->push(segment)) {
    playback_->start();
    clock_->advanceToNextTick();
  }
}

void MusicPlayer::waitForAllButTheLastNote() {
  // Keys are still recorded while time passes here, but no handler runs: this is no dispatch point.
  while (playback_->notesNotBegun() > 1 || playback_->ticksLeft() > 1)
    clock_->advanceToNextTick();
}

void MusicPlayer::reset() {
  settings_ = MusicSettings{};
  if (!playback_->playing() && queue_->size() == 0) return;
  playback_->requestStop();
  while (playback_->stopPending())
    clock_->advanceToNextTick();
}

}  // namespace sound
