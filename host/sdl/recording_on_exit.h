// The exit hook: the run's recording kept when the process ends under the window.
#pragma once

#include <atomic>
#include <optional>
#include <thread>

#include "host/common/output_file.h"
#include "host/sdl/event_loop.h"
#include "host/sdl/game_thread.h"

namespace host::sdl {

// The process may end with the run still on: Xlib calls exit() when the connection to the X
// server breaks, from inside the window thread's wait for events. Then the game is ended as a
// closed window would end it, and its recording kept, on the way out.
class RecordingOnExit {
 public:
  RecordingOnExit(GameThread& game, EventLoopWaker& waker,
                  std::optional<common::OutputFile>& record);
  RecordingOnExit(const RecordingOnExit&) = delete;
  RecordingOnExit& operator=(const RecordingOnExit&) = delete;
  ~RecordingOnExit() { current_.store(nullptr); }

 private:
  void endNow();
  static inline std::atomic<RecordingOnExit*> current_{nullptr};
  GameThread* game_;
  EventLoopWaker* waker_;
  std::optional<common::OutputFile>* record_;
  std::thread::id owner_;
};

}  // namespace host::sdl
