// A submitted replay played again on the headless core: what the board ranks it by, or why it
// cannot be ranked. Nothing the submitter says about the game is read; only the keys and the time
// of day in the replay, and what the game does with them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/board/board_protocol.h"
#include "host/common/challenge.h"
#include "services/emulated_time.h"

namespace host::board {

enum class BoardKind { challenge, open };

std::string_view boardKindName(BoardKind kind);

struct VerifierLimits {
  std::size_t maxReplayBytes = protocol::kMaxReplayBytes;
  // The longest run the verifier plays: an hour of the machine's time.
  services::EmulatedNs maxRunNs = 60LL * 60 * services::kNsPerSecond;
};

struct VerifiedGame {
  BoardKind board = BoardKind::open;
  std::string day;  // the board's day, "YYYY-MM-DD"
  int missilesDestroyed = 0;
  std::optional<common::Challenge> challenge;  // none: an open game
  // What names the game: two replays of the same first game, whatever else differs in their
  // files, have the same key.
  std::string gameKey;
};

enum class Refusal {
  tooLarge,            // more bytes than a replay may have
  notAReplay,          // the reader refused it: damaged, cut short, not a replay at all
  tooLong,             // a run longer than the verifier plays
  wrongDay,            // a challenge of another day
  notTodaysChallenge,  // today's day with another value than the board's: a practice
  doesNotMatch,        // played again, it does not end as it says it did
  noFinishedGame       // no game reached the game-over notice
};

struct RefusedReplay {
  Refusal refusal = Refusal::notAReplay;
  std::string reason;  // one sentence for the player
};

// A short stable word for each refusal, for the API's answers.
std::string_view refusalCode(Refusal refusal);

// Where a replay goes, from the challenge it names (none: an open game): the day of the board
// it ranks on, or why it is refused. Asked before the replay is played.
struct BoardPlace {
  BoardKind board = BoardKind::open;
  std::string day;
};
using PlaceRule =
    std::function<std::variant<BoardPlace, RefusedReplay>(const std::optional<common::Challenge>&)>;

// The first game of the run that ended with the game-over notice, its last people lost or
// its player's Q, counts: the missiles it destroyed when its play ended. Missiles hit on the
// notice itself are not part of the game.
std::variant<VerifiedGame, RefusedReplay> verifyReplay(std::string_view text,
                                                       const PlaceRule& place,
                                                       const VerifierLimits& limits);

// The rule of one day alone: open games, and challenges of `today` whatever their value.
std::variant<VerifiedGame, RefusedReplay> verifyReplay(std::string_view text,
                                                       const std::string& today,
                                                       const VerifierLimits& limits);

}  // namespace host::board
