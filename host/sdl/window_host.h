// The whole program in a window: the window thread's event loop around the game and audio threads.
#pragma once

#include "host/sdl/options.h"

namespace host::sdl {

// Runs the game until it ends, the window is closed or SIGINT/SIGTERM arrives; returns the exit
// status: 0 for a normal end, 1 for a run-time error or no display.
int runInWindow(const Options& options);

}  // namespace host::sdl
