// The signals that end the window's run as closing the window does, taken on a thread of
// their own, and the process ended by the one that came once the run's files are written.
#pragma once

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace host::sdl {

// Every signal whose default is to end the process, but those that a fault sends the thread at
// fault (SIGSEGV and its kin) and SIGPIPE (ignored: a write that fails says so), ends the
// run as closing the window does, so that the recording is written: SIGINT, SIGTERM, SIGHUP
// (the terminal closed), SIGQUIT, SIGUSR1, SIGALRM, the real-time ones... SDL is told to take
// none itself. They are blocked from the start, before any thread is made, so that every thread
// inherits the block; a thread of their own then takes them with sigwait, outside any handler,
// from the time SDL can take the event. Once it is gone they stay blocked, and the end (the
// recording being written) goes on undisturbed; endProcess() then ends the process by the
// signal. SIGXFSZ is blocked too: a file grown past its limit is a write that fails, and the
// recording is kept aside.
class QuitSignals {
 public:
  // On the first thread, before any other is made: every thread inherits the block.
  static void block();
  static sigset_t signals();
  QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  ~QuitSignals();

 private:
  void take();
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace host::sdl
