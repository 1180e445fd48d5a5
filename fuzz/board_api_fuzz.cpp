// Fuzzes the board's request handler, as the HTTP server calls it: any method, path and body
// give an answer of a status the API knows, as JSON where it says JSON, and never a failure of
// the server itself. The input is "METHOD PATH" on its first line and the body after it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "host/board/board_api.h"
#include "host/board/board_protocol.h"
#include "host/board/rate_limiter.h"
#include "host/board/score_store.h"
#include "host/board/sql_database.h"
#include "host/board/worker_pool.h"

namespace {

using namespace host::board;
using fuzz::require;
namespace field = protocol::field;

struct Board {
  Board()
      : store(openSqlite(":memory:")),
        verifiers(1, 4),
        limiter({.perMinute = 1'000'000, .perDay = 1'000'000}) {
    ApiLimits limits;
    // Short runs only: a long one costs the fuzzer time and finds nothing new.
    limits.verifier.maxRunNs = 20 * services::kNsPerSecond;
    api = std::make_unique<BoardApi>(store, verifiers, limiter, limits);
  }
  ScoreStore store;
  WorkerPool verifiers;
  RateLimiter limiter;
  std::unique_ptr<BoardApi> api;
};

bool isKnownStatus(int status) {
  static constexpr std::array kStatuses = {200, 400, 403, 404, 405, 409, 413, 422, 429, 503};
  for (const int known : kStatuses)
    if (status == known) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Board board;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = std::min(input.find('\n'), input.size());
  const std::string_view line = input.substr(0, lineEnd);
  const std::size_t space = std::min(line.find(' '), line.size());
  ApiRequest request{std::string(line.substr(0, space)),
                     std::string(line.substr(std::min(space + 1, line.size()))),
                     std::string(input.substr(std::min(lineEnd + 1, input.size()))), "127.0.0.1"};
  const ApiResponse response = board.api->handle(request);
  require(isKnownStatus(response.status), "an answer of a status the API does not give");
  if (response.contentType == "application/json") {
    const auto body = nlohmann::json::parse(response.body, nullptr, false);
    require(body.is_object(), "a JSON answer that is no JSON object");
    if (response.status != 200)
      require(body.contains(field::kError) && body.contains(field::kReason),
              "a refusal that says no error or no reason");
    if (response.status == 200 && request.path == protocol::kSubmissionsPath)
      require(body[field::kScore].get<int>() >= 0 && body[field::kRank].get<int>() >= 1,
              "a ranked game without a score or a rank");
  } else {
    require(response.status == 200 && request.path.starts_with(protocol::kReplaysPath),
            "text where JSON was due");
  }
  return 0;
}
