// The game thread's life: run the game, catch its end, keep its recording, tell the window.
#include "host/sdl/game_thread.h"

#include <pthread.h>

#include <csignal>
#include <ctime>
#include <utility>

namespace host::sdl {

GameThread::GameThread(common::FrameMailbox& mailbox, Events events, const common::PaceClock& pace,
                       std::chrono::nanoseconds framePeriod, Run toRun)
    : events_(std::move(events)),
      record_(toRun.record),
      waiter_(pace),
      paced_(mailbox, events_.framePublished, pace, waiter_, framePeriod, toRun.start,
             std::move(toRun.replay)) {}

GameThread::~GameThread() {
  stop();
}

void GameThread::start() {
  // Signals belong to the window thread, whose event loop turns them into a quit.
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  thread_ = std::thread([this] { run(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void GameThread::stop() {
  paced_.requestQuit();
  if (thread_.joinable()) thread_.join();
}

void GameThread::keyStruck(const common::KeyBytes& key) {
  paced_.keyStruck(key);
}

void GameThread::run() {
  // Named, so that a look at the process's threads tells the game's CPU from the window's.
  pthread_setname_np(pthread_self(), "cis-game");
  paced_.run();
  if (record_) recording_ = paced_.recording();
  if (events_.ended) events_.ended();
}

replay::Replay GameThread::replaySoFar(services::EmulatedNs endNs) const {
  return paced_.replaySoFar(endNs);
}

std::uint32_t localHundredthsSinceMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const auto seconds = static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 +
                                                  std::min(local.tm_sec, 59));
  return seconds * 100 + static_cast<std::uint32_t>(now.tv_nsec / 10'000'000);
}

}  // namespace host::sdl
