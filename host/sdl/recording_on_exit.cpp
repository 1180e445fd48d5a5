#include "host/sdl/recording_on_exit.h"

#include <cstdlib>

#include "host/sdl/run_files.h"

namespace host::sdl {

RecordingOnExit::RecordingOnExit(GameThread& game, EventLoopWaker& waker,
                                 std::optional<common::OutputFile>& record)
    : game_(&game), waker_(&waker), record_(&record), owner_(std::this_thread::get_id()) {
  static const bool registered = std::atexit([] {
                                   if (RecordingOnExit* active = current_.exchange(nullptr))
                                     active->endNow();
                                 }) == 0;
  if (registered && record) current_.store(this);
}

void RecordingOnExit::endNow() {
  // Only where the window thread itself is leaving: another thread could not wait for the game.
  if (std::this_thread::get_id() != owner_) return;
  // The game's last frame and its end would wake the loop through SDL, which reaches for the
  // X server that is gone, and Xlib would end the process once more, in the middle of this.
  waker_->mute();
  game_->stop();
  keepRecording(game_->recording(), 1, *record_);
}

}  // namespace host::sdl
