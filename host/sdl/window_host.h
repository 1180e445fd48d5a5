// The whole program in a window: the window thread's event loop around the game and audio threads.
#pragma once

#include "host/sdl/gamepads.h"
#include "host/sdl/options.h"

namespace host::sdl {

// Runs the game (or the replay of options.replayPath) until it ends, the window is closed or
// SIGINT, SIGTERM, SIGHUP or SIGQUIT arrives, and writes the run's replay to
// options.recordPath if given (also when the X connection breaks and Xlib ends the process);
// returns the exit status: 0 for a normal end, 1 for a run-time error, no display or a replay that
// could not be written, 2 for a replay file that cannot be read or is damaged or a --record path
// that cannot be written.
int runInWindow(const Options& options);
// The same, with the game controllers' held keys repeating by `padClock` (a test's clock).
int runInWindow(const Options& options, const Gamepads::Now& padClock);

// Ends the process with the status runInWindow returned, as exit() does; but where a stalled
// sound device was left open, without exit()'s flush of the files it keeps open, which would
// wait for that device for good.
[[noreturn]] void endProcess(int status);

}  // namespace host::sdl
