#include "host/sdl/quit_signals.h"

#include <SDL.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "host/sdl/audio_output.h"
#include "host/sdl/window_host.h"

namespace host::sdl {

namespace {

// The signal that ended the run, to end the process with once the recording is written;
// 0 when none did.
std::atomic<int> runEndingSignal{0};

}  // namespace

void QuitSignals::block() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sigset_t set = signals();
  sigaddset(&set, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

sigset_t QuitSignals::signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                           SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR})
    sigaddset(&set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    sigaddset(&set, signal);
  return set;
}

QuitSignals::QuitSignals() : thread_([this] { take(); }) {}

QuitSignals::~QuitSignals() {
  stopping_.store(true);
  pthread_kill(thread_.native_handle(), SIGHUP);
  thread_.join();
}

void QuitSignals::take() {
  const sigset_t set = signals();
  int taken = 0;
  while (sigwait(&set, &taken) == 0 && !stopping_.load()) {
    int none = 0;
    runEndingSignal.compare_exchange_strong(none, taken);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

void endProcess(int status) {
  // Ended as the signal that ended the run would have ended it, now that the recording is
  // written: as a shell expects (128 + the signal). One that came while it was being written
  // counts as well.
  int signal = runEndingSignal.load();
  if (signal == 0) {
    const sigset_t ending = QuitSignals::signals();
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int candidate = 1; candidate < NSIG && signal == 0; ++candidate)
      if (sigismember(&ending, candidate) == 1 && sigismember(&pending, candidate) == 1)
        signal = candidate;
  }
  if (signal != 0) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::signal(signal, SIG_DFL);
    // Nothing failed: no core for SIGQUIT's or SIGXCPU's default to dump.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  }
  if (audioDeviceLeftOpen()) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  std::exit(status);
}

}  // namespace host::sdl
