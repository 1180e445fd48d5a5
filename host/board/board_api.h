// The board's JSON API, apart from HTTP: a request in, an answer out. The HTTP server and the
// fuzzer call the same handler.
//
//   POST /api/submissions   {"name": "...", "replay": "<the replay file's text>"}
//       200 {"id", "board", "day", "score", "rank"} or an error {"error", "reason"}
//   GET  /api/boards        today's boards: {"day", "challenge": [...], "open": [...]}, each
//                           entry {"rank", "id", "name", "score", "when"}
//   GET  /api/replays/ID    the stored replay's text
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "host/board/board_day.h"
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
  // The request body: the replay's limit and room for its JSON quoting and the name.
  std::size_t maxBodyBytes = 160 * 1024;
  int boardLength = 20;
  VerifierLimits verifier;
};

class BoardApi {
 public:
  using Now = std::function<WallClock::time_point()>;

  // Verifications run on `verifiers`; a request waits for its own. `now` gives the day and the
  // time of a submission.
  BoardApi(ScoreStore& store, WorkerPool& verifiers, RateLimiter& submissions, ApiLimits limits,
           Now now = WallClock::now);

  // Never throws: a failure of the database is a 503.
  ApiResponse handle(const ApiRequest& request);

 private:
  ApiResponse submit(const ApiRequest& request);
  ApiResponse boards();
  ApiResponse replay(const std::string& id);

  ScoreStore& store_;
  WorkerPool& verifiers_;
  RateLimiter& submissions_;
  const ApiLimits limits_;
  const Now now_;
};

}  // namespace host::board
