#include "host/board/replay_verifier.h"

#include <optional>

#include "game/game_over.h"
#include "host/common/replay_file.h"
#include "host/headless/session_replay.h"
#include "host/headless/simulation.h"

namespace host::board {

namespace {

// The game-over notice begins with its first line placed: the text cursor at its cell. Nothing
// else in the game places text there, and the count cannot change between the placing and the
// observer's call that follows it.
bool noticeBegins(const services::Screen& screen) {
  const game::NoticeLine& first = game::kGameOverNotice.front();
  return screen.textRow() == first.row && screen.textColumn() == first.column;
}

RefusedReplay refused(Refusal refusal, std::string reason) {
  return RefusedReplay{refusal, std::move(reason)};
}

}  // namespace

std::string_view boardKindName(BoardKind kind) {
  return kind == BoardKind::challenge ? "challenge" : "open";
}

std::string_view refusalCode(Refusal refusal) {
  switch (refusal) {
    case Refusal::tooLarge:
      return "too-large";
    case Refusal::notAReplay:
      return "not-a-replay";
    case Refusal::tooLong:
      return "too-long";
    case Refusal::wrongDay:
      return "wrong-day";
    case Refusal::doesNotMatch:
      return "does-not-match";
    case Refusal::noFinishedGame:
      return "no-finished-game";
  }
  return "refused";
}

std::variant<VerifiedGame, RefusedReplay> verifyReplay(std::string_view text,
                                                       const std::string& today,
                                                       const VerifierLimits& limits) {
  if (text.size() > limits.maxReplayBytes)
    return refused(Refusal::tooLarge, "the replay is larger than " +
                                          std::to_string(limits.maxReplayBytes / 1024) + " KiB");
  auto parsed = common::parseReplay(text);
  if (const auto* error = std::get_if<common::ReplayError>(&parsed))
    return refused(Refusal::notAReplay, error->message);
  const common::Replay& replay = std::get<common::Replay>(parsed);
  if (replay.endNs > limits.maxSessionNs)
    return refused(Refusal::tooLong,
                   "the session is longer than " +
                       std::to_string(limits.maxSessionNs / (60 * services::kNsPerSecond)) +
                       " minutes of play");

  VerifiedGame game{BoardKind::open, today, 0};

  headless::Simulation simulation(headless::replayOptions(replay));
  std::optional<int> score;
  simulation.setObserver([&score](const headless::Simulation& run) {
    if (!score && noticeBegins(run.screen()))
      score = static_cast<int>(run.state().missilesDestroyed);
  });
  const headless::RunOutcome outcome = simulation.run();
  const headless::ReplayCheck check = headless::checkReplay(replay, simulation, outcome);
  if (!check.matches())
    return refused(Refusal::doesNotMatch,
                   "played again, the session differs in " + check.differences());
  if (!score) return refused(Refusal::noFinishedGame, "no game in the session reached game over");
  game.missilesDestroyed = *score;
  return game;
}

}  // namespace host::board
