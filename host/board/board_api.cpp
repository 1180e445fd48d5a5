/*
 * Turns one API request into one JSON or plain-text answer, with no knowledge of HTTP beyond
 * methods, paths and status codes. A submission passes a chain of checks, ordered so that the
 * verification, which takes a worker, comes after the rate limit, the sizes, the name and the
 * duplicate lookup. The first check that fails decides the status. The request's thread then
 * blocks until the verdict arrives, and the score stored comes from that verdict.
 */
#include "host/board/board_api.h"

#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "host/board/player_name.h"

namespace host::board {

namespace {

using nlohmann::json;

constexpr std::string_view kReplaysPath = "/api/replays/";

// A body that cannot be dumped throws here, and handle turns that into a 500.
ApiResponse answer(int status, const json& body) {
  // Any text a player gave is escaped to ASCII, so a page that shows it can only show it.
  return ApiResponse{status, "application/json", body.dump(-1, ' ', true)};
}

ApiResponse refusal(int status, std::string_view error, const std::string& reason) {
  return answer(status, json{{"error", error}, {"reason", reason}});
}

json entryJson(const BoardEntry& entry, int rank) {
  return json{{"rank", rank},
              {"id", entry.id},
              {"name", entry.name},
              {"score", entry.score},
              {"when", isoInstant(entry.submittedMs)}};
}

// Uppercase digits fail too, so a path tail has one accepted spelling and nothing else reaches the
// store.
bool isReplayId(std::string_view id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

struct Submission {
  std::string name;
  std::string replay;
};

// Only the name and the replay are read; anything else the client sends (a score it claims) is
// not looked at.
std::optional<Submission> readSubmission(const std::string& body) {
  // With exceptions off, malformed text parses to a discarded value, which is not an object; it
  // takes the same exit as valid JSON of another kind, such as an array.
  const json parsed = json::parse(body, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto name = parsed.find("name");
  const auto replay = parsed.find("replay");
  if (name == parsed.end() || replay == parsed.end() || !name->is_string() || !replay->is_string())
    return std::nullopt;
  return Submission{name->get<std::string>(), replay->get<std::string>()};
}

int statusOf(Refusal refusal) {
  return refusal == Refusal::tooLarge ? 413 : 422;
}

}  // namespace

BoardApi::BoardApi(ScoreStore& store, WorkerPool& verifiers, RateLimiter& submissions,
                   ApiLimits limits, Now now)
    : store_(store),
      verifiers_(verifiers),
      submissions_(submissions),
      limits_(limits),
      now_(std::move(now)) {}

// The submissions path is matched before the general method test, which would refuse its POST. A
// POST to an unknown path therefore gets 405, not 404.
ApiResponse BoardApi::handle(const ApiRequest& request) {
  try {
    if (request.path == "/api/submissions") {
      if (request.method != "POST") return refusal(405, "method", "submissions are POSTed");
      return submit(request);
    }
    if (request.method != "GET" && request.method != "HEAD")
      return refusal(405, "method", "only GET here");
    if (request.path == "/api/boards") return boards();
    if (request.path.starts_with(kReplaysPath))
      return replay(request.path.substr(kReplaysPath.size()));
    return refusal(404, "not-found", "no such path");
  } catch (const StoreError&) {
    return refusal(503, "unavailable", "the board's database cannot be reached; try again later");
  } catch (const std::exception&) {
    return refusal(500, "internal", "the board failed on this request");
  }
}

ApiResponse BoardApi::submit(const ApiRequest& request) {
  // Asked before the body is examined, so malformed and oversized submissions pass through the
  // limiter as well.
  if (!submissions_.allow(request.clientAddress, RateLimiter::Clock::now()))
    return refusal(429, "too-many", "too many submissions from this address; wait a minute");
  if (request.body.size() > limits_.maxBodyBytes)
    return refusal(413, std::string(refusalCode(Refusal::tooLarge)), "the request is too large");
  const auto submission = readSubmission(request.body);
  if (!submission)
    return refusal(400, "bad-request", R"(send {"name": "...", "replay": "..."} as JSON)");
  if (!isValidPlayerName(submission->name))
    return refusal(422, "bad-name",
                   "a name is 1 to 16 printable characters (ASCII), with no space at either end");
  // Measured on the decoded text, unlike the body limit above: a newline sent as \n takes two
  // bytes in the body and one here.
  if (submission->replay.size() > limits_.verifier.maxReplayBytes)
    return refusal(413, refusalCode(Refusal::tooLarge), "the replay is too large");

  const std::string id = replayId(submission->replay);
  if (const auto known = store_.find(id)) {
    json body = entryJson(*known, store_.rank(*known));
    body["error"] = "sent-twice";
    body["reason"] = "this replay is on the board already";
    body["board"] = boardKindName(known->board);
    body["day"] = known->day;
    return answer(409, body);
  }

  // The clock is read once, before the wait, so the day given to the verifier and the stored time
  // agree even if midnight UTC passes during verification.
  const WallClock::time_point submittedAt = now_();
  const std::string today = utcDay(submittedAt);
  // The request's thread waits for its verification, which runs on a worker.
  auto verification =
      std::make_shared<std::packaged_task<std::variant<VerifiedGame, RefusedReplay>()>>(
          [replayText = submission->replay, today, limits = limits_.verifier] {
            return verifyReplay(replayText, today, limits);
          });
  // The shared pointer lets the posted lambda be copied, which a packaged_task itself cannot be.
  // An exception thrown by the verification is kept in the future and rethrown by get() on this
  // thread, within handle's catch clauses. When tryPost refuses, the return must come before
  // get(), which would wait for a task nobody runs.
  auto verdict = verification->get_future();
  if (!verifiers_.tryPost([verification] { (*verification)(); }))
    return refusal(503, "busy", "the board is verifying many games; try again in a moment");
  const auto result = verdict.get();
  if (const auto* refused = std::get_if<RefusedReplay>(&result))
    return refusal(statusOf(refused->refusal), refusalCode(refused->refusal), refused->reason);
  const VerifiedGame& game = std::get<VerifiedGame>(result);

  // The lookup above reserves nothing, so isNew decides between 200 and 409. The answer is built
  // from the entry the store returns, and its rank is asked for after the add.
  const AddedEntry added =
      store_.add(NewEntry{id, game.day, game.board, submission->name, game.missilesDestroyed,
                          unixMs(submittedAt), submission->replay});
  json body = entryJson(added.entry, store_.rank(added.entry));
  body["board"] = boardKindName(added.entry.board);
  body["day"] = added.entry.day;
  if (!added.isNew) {
    // Another server stored the same replay while this one verified it.
    body["error"] = "sent-twice";
    body["reason"] = "this replay is on the board already";
    return answer(409, body);
  }
  return answer(200, body);
}

ApiResponse BoardApi::boards() {
  const std::string today = utcDay(now_());
  json body{{"day", today}};
  for (const BoardKind kind : {BoardKind::challenge, BoardKind::open}) {
    json entries = json::array();
    int rank = 0;
    // Ranks are positions in the order top returns, restarting at 1 for each kind; a kind without
    // entries still appears, as an empty array.
    for (const BoardEntry& entry : store_.top(today, kind, limits_.boardLength))
      entries.push_back(entryJson(entry, ++rank));
    body[std::string(boardKindName(kind))] = std::move(entries);
  }
  return answer(200, body);
}

ApiResponse BoardApi::replay(const std::string& id) {
  if (!isReplayId(id)) return refusal(404, "not-found", "no such replay");
  auto text = store_.replay(id);
  if (!text) return refusal(404, "not-found", "no such replay");
  return ApiResponse{200, "text/plain; charset=us-ascii", std::move(*text)};
}

}  // namespace host::board
