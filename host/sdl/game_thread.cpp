// The game thread's life: run the game, catch its end, tell the window.
#include "host/sdl/game_thread.h"

#include <pthread.h>

#include <csignal>
#include <ctime>
#include <exception>

namespace host::sdl {

GameThread::GameThread(FrameMailbox& mailbox, Events events, PacedHost::Clock::time_point start,
                       std::chrono::nanoseconds framePeriod, std::uint32_t startHundredths)
    : events_(std::move(events)),
      host_(mailbox, events_.framePublished, start, framePeriod),
      machine_(host_, startHundredths) {
  host_.attach(machine_.screen, playback_);
}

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
  host_.requestQuit();
  if (thread_.joinable()) thread_.join();
}

void GameThread::recordKey(std::uint8_t byte, std::optional<std::uint8_t> character) {
  machine_.keyboard.recordScanByte(byte, character);
}

void GameThread::run() {
  try {
    game_.run();
  } catch (const services::ProgramEnd& end) {
    outcome_ = end;
  } catch (const std::exception& error) {
    outcome_ = services::ProgramEnd{1, error.what()};
  }
  // The program's end silences the speaker, as the restart of a game does.
  playback_.requestStop();
  if (events_.ended) events_.ended();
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
