// The board's JSON API, apart from HTTP: a request in, an answer out. The HTTP server and the
// fuzzer call the same handler. The paths and fields are host/board/board_protocol.h's.
//
//   POST /api/submissions   {"name": "...", "replay": "<the replay file's text>"}
//       200 {"id", "board", "day", "score", "rank"} or an error {"error", "reason"}
//   GET  /api/boards        today's boards: {"day", "challenge": [...], "open": [...]}, each
//                           entry {"rank", "id", "name", "score", "when", "watchable"}
//   GET  /api/replays/ID    the stored replay's text; a challenge's once its day has closed
//   GET  /api/challenge     today's challenge: {"day", "timeOfDay", "closesAt"}
//   GET  /api/health        {"status": "ok"} while the database answers, else 503
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "host/board/board_day.h"
#include "host/board/board_metrics.h"
#include "host/board/board_protocol.h"
#include "host/board/daily_challenge.h"
#include "host/board/rate_limiter.h"
#include "host/board/replay_verifier.h"
#include "host/board/score_store.h"
#include "host/board/worker_pool.h"

namespace host::board {

struct ApiRequest {
  std::string method;  // "GET", "POST"...
  std::string path;
  std::string body;
  std::string clientAddress;
};

struct ApiResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
};

struct ApiLimits {
  std::size_t maxBodyBytes = protocol::kMaxBodyBytes;
  int boardLength = protocol::kBoardLength;
  VerifierLimits verifier;
  // After midnight (UTC), yesterday's challenge is still ranked on yesterday's board this long.
  std::chrono::minutes grace{10};
  // A database out of reach: today's boards are still read from the last answer this long.
  std::chrono::seconds boardsKeptFor{60};
};

class BoardApi {
 public:
  using Now = std::function<WallClock::time_point()>;

  // Verifications run on `verifiers`; a request waits for its own. `now` gives the day and the
  // time of a submission; `draw` each day's challenge.
  BoardApi(ScoreStore& store, WorkerPool& verifiers, RateLimiter& submissions, ApiLimits limits,
           Now now = WallClock::now, DailyChallenges::Draw draw = cryptographicTimeOfDay);

  // Verifications and the queue waiting for them are counted in `metrics` from now on.
  void countInto(BoardMetrics& metrics) { metrics_ = &metrics; }

  // Never throws: a failure of the database is a 503.
  ApiResponse handle(const ApiRequest& request);

 private:
  ApiResponse submit(const ApiRequest& request);
  ApiResponse boards();
  ApiResponse replay(const std::string& id);
  ApiResponse challenge();
  ApiResponse health();
  // The earliest day whose challenge still ranks: yesterday within the grace, else today.
  std::string firstOpenDay(WallClock::time_point now) const;
  std::variant<BoardPlace, RefusedReplay> place(const std::optional<common::Challenge>& challenge,
                                                WallClock::time_point at);

  ScoreStore& store_;
  WorkerPool& verifiers_;
  RateLimiter& submissions_;
  const ApiLimits limits_;
  const Now now_;
  DailyChallenges challenges_;
  BoardMetrics* metrics_ = nullptr;

  struct KeptBoards {
    std::string day;
    std::chrono::steady_clock::time_point at;
    std::string body;
  };
  std::mutex keptMutex_;
  std::optional<KeptBoards> kept_;
};

}  // namespace host::board
