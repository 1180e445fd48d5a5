// The game thread's life: run the game, catch its end, keep its recording, tell the window.
#include "host/sdl/game_thread.h"

#include <pthread.h>

#include <csignal>
#include <ctime>
#include <exception>

#include "host/headless/session_replay.h"

namespace host::sdl {

namespace {

PacedFeed feedFor(const GameThread::Session& session) {
  PacedFeed feed;
  if (session.replay) {
    // The headless runner's own reading of a replay: its keys, and where it stops.
    const headless::SimulationOptions replayed = headless::replayOptions(*session.replay);
    feed.scriptedKeys = replayed.keys;
    feed.untilNs = replayed.untilNs;
  }
  // Kept in every session: a video of it can be asked for at any moment.
  feed.keepDeliveredKeys = true;
  return feed;
}

}  // namespace

GameThread::GameThread(FrameMailbox& mailbox, Events events, const PaceClock& pace,
                       std::chrono::nanoseconds framePeriod, Session session)
    : events_(std::move(events)),
      session_(std::move(session)),
      host_(mailbox, events_.framePublished, pace, framePeriod, feedFor(session_)),
      machine_(host_, session_.startHundredths) {
  host_.attach(machine_, playback_, segments_);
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

void GameThread::keyStruck(const KeyBytes& key) {
  if (session_.replay || key.count == 0) return;
  host_.keyStruck(key);
}

void GameThread::run() {
  bool runTimeError = false;
  try {
    game_.run();
  } catch (const services::ProgramEnd& end) {
    outcome_ = end;
    runTimeError = !host_.endedTheGame() && (end.exitCode != 0 || !end.message.empty());
  } catch (const std::exception& error) {
    outcome_ = services::ProgramEnd{1, error.what()};
    runTimeError = true;
  }
  // A replay's format has no place for a run-time error: such a session is not kept.
  if (session_.record && !runTimeError) keepRecording();
  if (events_.ended) events_.ended();
}

void GameThread::keepRecording() {
  const bool closed = host_.endedTheGame();
  recording_ =
      headless::sessionReplay(session_.startHundredths, host_.deliveredKeys(),
                              closed ? host_.endedAtNs() : machine_.clock.nowNs(),
                              closed ? headless::SessionEnd::closed : headless::SessionEnd::exit,
                              machine_.screen, game_.state());
}

services::EmulatedNs GameThread::stoppedAtNs() const {
  return host_.endedTheGame() ? host_.endedAtNs() : machine_.clock.nowNs();
}

headless::Replay GameThread::sessionSoFar(services::EmulatedNs endNs) const {
  headless::Replay replay;
  replay.startHundredths = session_.startHundredths;
  replay.keys = host_.deliveredKeysSoFar();
  std::erase_if(replay.keys, [endNs](const auto& key) { return key.atNs > endNs; });
  replay.endNs = endNs;
  replay.end = headless::SessionEnd::until;
  return replay;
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
