// The whole program in a window: the window thread's event loop around the game and audio threads.
#pragma once

#include "host/sdl/options.h"

namespace host::sdl {

// Runs the game (or the replay of options.replayPath) until it ends, the window is closed or
// SIGINT/SIGTERM arrives, and writes the session's replay to options.recordPath if given; returns
// the exit status: 0 for a normal end, 1 for a run-time error, no display or a replay that could
// not be written, 2 for a replay file that cannot be read or is damaged.
int runInWindow(const Options& options);

}  // namespace host::sdl
