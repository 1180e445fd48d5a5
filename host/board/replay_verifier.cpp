/*
 * Takes a submitted replay through checks ordered from cheap to costly: size, parsing, length of
 * run, place on a board, and only then playing it. The first check that fails gives the
 * `RefusedReplay`; passing them all gives a `VerifiedGame`. The overload that takes a day supplies
 * its own place rule and otherwise runs the same path.
 */
#include "host/board/replay_verifier.h"

#include <optional>

#include "host/common/challenge.h"
#include "host/headless/headless_replay.h"
#include "host/replay/replay_file.h"

namespace host::board {

namespace {

RefusedReplay refused(Refusal refusal, std::string reason) {
  return RefusedReplay{refusal, std::move(reason)};
}

// What names the game the board ranks: two replays of the same first game have the same key.
std::string gameKeyOf(const replay::PlayedReplay& played) {
  return played.firstGameKey;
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
      return protocol::error::kWrongDay;
    case Refusal::notTodaysChallenge:
      return protocol::error::kNotTodaysChallenge;
    case Refusal::doesNotMatch:
      return "does-not-match";
    case Refusal::noFinishedGame:
      return "no-finished-game";
  }
  // Reached only by a value outside the enumeration. Without a default case, a compiler can warn
  // when a new refusal has no code here.
  return "refused";
}

std::variant<VerifiedGame, RefusedReplay> verifyReplay(std::string_view text,
                                                       const PlaceRule& place,
                                                       const VerifierLimits& limits) {
  if (text.size() > limits.maxReplayBytes)
    return refused(Refusal::tooLarge, "the replay is larger than " +
                                          std::to_string(limits.maxReplayBytes / 1024) + " KiB");
  auto parsed = replay::parseReplay(text);
  if (const auto* error = std::get_if<replay::ReplayError>(&parsed))
    return refused(Refusal::notAReplay, error->message);
  const replay::Replay& run = std::get<replay::Replay>(parsed);
  // A run of exactly the limit is still played. The length comes from the replay itself, so a long
  // run is turned away without playing it.
  if (run.endNs > limits.maxRunNs)
    return refused(Refusal::tooLong,
                   "the run is longer than " +
                       std::to_string(limits.maxRunNs / (60 * services::kNsPerSecond)) +
                       " minutes of play");

  VerifiedGame game;
  game.challenge = run.start.challenge;
  // The rule sees only the challenge, none for an open game, and its refusal is passed on
  // unchanged.
  auto placed = place(game.challenge);
  if (auto* refusal = std::get_if<RefusedReplay>(&placed)) return std::move(*refusal);
  game.board = std::get<BoardPlace>(placed).board;
  game.day = std::move(std::get<BoardPlace>(placed).day);

  const replay::PlayedReplay played = replay::playReplay(run);
  // The replay must agree with its own record before any result is taken from it; the count below
  // comes from the game as played here, not from the submitted text.
  if (!played.check.matches())
    return refused(Refusal::doesNotMatch,
                   "played again, the run differs in " + played.check.differences());
  // A run may match its record and still hold no finished game, so this is a separate refusal.
  if (!played.firstGameOver)
    return refused(Refusal::noFinishedGame, "no game in the run reached game over");
  game.missilesDestroyed = static_cast<int>(played.firstGameOver->missilesDestroyed);
  game.gameKey = gameKeyOf(played);
  return game;
}

std::variant<VerifiedGame, RefusedReplay> verifyReplay(std::string_view text,
                                                       const std::string& today,
                                                       const VerifierLimits& limits) {
  // The rule borrows `today` by reference, which is enough because it is used only during this
  // call.
  return verifyReplay(
      text,
      [&today](const std::optional<common::Challenge>& challenge)
          -> std::variant<BoardPlace, RefusedReplay> {
        // An open game names no day, so it goes on today's board.
        if (!challenge) return BoardPlace{BoardKind::open, today};
        const std::string day = common::challengeDayText(challenge->day);
        if (day != today)
          return refused(Refusal::wrongDay,
                         "the challenge of " + day + ", not today's (" + today + ", UTC)");
        return BoardPlace{BoardKind::challenge, day};
      },
      limits);
}

}  // namespace host::board
