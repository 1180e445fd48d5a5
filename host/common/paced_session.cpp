// Catching the program's end, and the replay of the session it ended.
#include "host/common/paced_session.h"

#include <exception>

#include "host/common/replay_feed.h"

namespace host::common {

// Runs the game on the calling thread and turns the exception that stops it into an outcome.
// Whether the host recorded that it ended the game then decides both the session's end instant and
// how its replay is marked.
PacedOutcome runPacedGame(Emulation& emulation, const PacedHost& host) {
  PacedOutcome outcome;
  try {
    emulation.game.run();
  } catch (const services::ProgramEnd& end) {
    outcome.end = end;
    // The host also stops the game by throwing ProgramEnd, so its own stops are ruled out first;
    // otherwise a nonzero code or a message marks an error.
    outcome.runTimeError = !host.endedTheGame() && (end.exitCode != 0 || !end.message.empty());
  } catch (const std::exception& error) {
    outcome.end = services::ProgramEnd{1, error.what()};
    outcome.runTimeError = true;
  }
  return outcome;
}

services::EmulatedNs pacedSessionEndNs(const Emulation& emulation, const PacedHost& host) {
  return host.endedTheGame() ? host.endedAtNs() : emulation.machine.clock.nowNs();
}

std::optional<Replay> pacedSessionReplay(std::uint32_t startHundredths, const Emulation& emulation,
                                         const PacedHost& host, const PacedOutcome& outcome) {
  if (outcome.runTimeError) return std::nullopt;
  return sessionReplay(startHundredths, host.deliveredKeys(), pacedSessionEndNs(emulation, host),
                       host.endedTheGame() ? SessionEnd::closed : SessionEnd::exit,
                       emulation.machine.screen, emulation.game.state());
}

}  // namespace host::common
