// The game thread's life: run the game, catch its end, keep its recording, tell the window.
#include "host/sdl/game_thread.h"

#include <pthread.h>

#include <csignal>
#include <ctime>
#include <exception>
#include <utility>

#include "host/common/replay_feed.h"

namespace host::sdl {

namespace {

common::PacedFeed feedFor(const GameThread::Session& session) {
  common::PacedFeed feed;
  if (session.replay) {
    // The headless runner's own reading of a replay: its keys, and where it stops.
    common::ReplayFeed replayed = common::replayFeed(*session.replay);
    feed.scriptedKeys = std::move(replayed.keys);
    feed.untilNs = replayed.untilNs;
  }
  // Kept in every session: a video of it can be asked for at any moment.
  feed.keepDeliveredKeys = true;
  return feed;
}

}  // namespace

GameThread::GameThread(common::FrameMailbox& mailbox, Events events, const common::PaceClock& pace,
                       std::chrono::nanoseconds framePeriod, Session session)
    : events_(std::move(events)),
      session_(std::move(session)),
      waiter_(pace),
      host_(mailbox, events_.framePublished, pace, waiter_, framePeriod, feedFor(session_)),
      emulation_(host_, session_.startHundredths) {
  host_.attach(emulation_, segments_);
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

void GameThread::keyStruck(const common::KeyBytes& key) {
  if (session_.replay || key.count == 0) return;
  host_.keyStruck(key);
}

void GameThread::run() {
  // Named, so that a look at the process's threads tells the game's CPU from the window's.
  pthread_setname_np(pthread_self(), "cis-game");
  bool runTimeError = false;
  try {
    emulation_.game.run();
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
  recording_ = common::sessionReplay(session_.startHundredths, host_.deliveredKeys(),
                                     closed ? host_.endedAtNs() : emulation_.machine.clock.nowNs(),
                                     closed ? common::SessionEnd::closed : common::SessionEnd::exit,
                                     emulation_.machine.screen, emulation_.game.state());
}

services::EmulatedNs GameThread::stoppedAtNs() const {
  return host_.endedTheGame() ? host_.endedAtNs() : emulation_.machine.clock.nowNs();
}

common::Replay GameThread::sessionSoFar(services::EmulatedNs endNs) const {
  common::Replay replay;
  replay.startHundredths = session_.startHundredths;
  replay.keys = host_.deliveredKeysSoFar();
  std::erase_if(replay.keys, [endNs](const auto& key) { return key.atNs > endNs; });
  replay.endNs = endNs;
  replay.end = common::SessionEnd::until;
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
