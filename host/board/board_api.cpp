/*
 * Answers the board's requests: handle() picks a handler by path and method and turns an exception
 * into a 503 or 500 answer. A submission passes the rate limit, the size and name checks and a
 * lookup of its replay's id before a worker plays it again. During that run place() decides which
 * board and day the game belongs to, and only a game that passes is stored and ranked. Handlers
 * that depend on the day read the wall clock once, so that one answer cannot straddle midnight.
 * The last good boards are kept under keptMutex_ for when the database is out of reach.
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
namespace field = protocol::field;
namespace code = protocol::error;

// dump() throws on text that is not valid UTF-8; under handle() that becomes a 500.
ApiResponse answer(int status, const json& body) {
  // Any text a player gave is escaped to ASCII, so a page that shows it can only show it.
  return ApiResponse{status, std::string(protocol::kContentType), body.dump(-1, ' ', true)};
}

ApiResponse refusal(int status, std::string_view error, const std::string& reason) {
  return answer(status, json{{field::kError, error}, {field::kReason, reason}});
}

// floor rounds towards the earlier day, so any instant of a day, its midnight included, gives that
// day.
std::chrono::sys_days dayOf(WallClock::time_point at) {
  return std::chrono::floor<std::chrono::days>(at);
}

std::string dayText(std::chrono::sys_days day) {
  return common::challengeDayText(std::chrono::year_month_day(day));
}

// A challenge's games are watched once its day has closed, its grace after midnight included:
// before, a replay would tell its value, and a copy of the leader's keys would play the leader's
// game. `firstOpenDay` is the earliest day whose challenge still ranks.
bool isWatchable(BoardKind board, const std::string& day, const std::string& firstOpenDay) {
  // Comparing the texts orders the days, because YYYY-MM-DD puts the largest unit first and pads
  // with zeros.
  return board == BoardKind::open || day < firstOpenDay;
}

// The rank is passed in because an entry does not hold it: boards() counts it along the list,
// submit() asks the store.
json entryJson(const BoardEntry& entry, int rank, const std::string& firstOpenDay) {
  return json{{field::kRank, rank},
              {field::kId, entry.id},
              {field::kName, entry.name},
              {field::kScore, entry.score},
              {field::kWhen, isoInstant(entry.submittedMs)},
              {field::kWatchable, isWatchable(entry.board, entry.day, firstOpenDay)}};
}

// Carries the fields of a successful submission beside the error, so the client can still show
// where the game stands. The name in it is the stored entry's, not the one just sent.
ApiResponse sentTwice(const BoardEntry& entry, int rank, const std::string& firstOpenDay) {
  json body = entryJson(entry, rank, firstOpenDay);
  body[field::kError] = code::kSentTwice;
  body[field::kReason] = "this game is on the board already";
  body[field::kBoard] = boardKindName(entry.board);
  body[field::kDay] = entry.day;
  return answer(409, body);
}

// Checked before the store is asked. Upper-case hex is refused too, and so is the empty id left by
// a path that ends at the prefix.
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
  // With false as the third argument a malformed text gives a discarded value instead of an
  // exception; that value is no object, so the next line catches it as well.
  const json parsed = json::parse(body, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto name = parsed.find(field::kName);
  const auto replay = parsed.find(field::kReplay);
  // The end() tests must stand before the type tests, which dereference the iterators.
  if (name == parsed.end() || replay == parsed.end() || !name->is_string() || !replay->is_string())
    return std::nullopt;
  return Submission{name->get<std::string>(), replay->get<std::string>()};
}

int statusOf(Refusal refusal) {
  return refusal == Refusal::tooLarge ? 413 : 422;
}

RefusedReplay refusedAs(Refusal refusal, std::string reason) {
  return RefusedReplay{refusal, std::move(reason)};
}

}  // namespace

// The store, the pool and the limiter are held by reference and must outlive this object. The
// store is shared with challenges_, and jobs posted to the pool use `this`.
BoardApi::BoardApi(ScoreStore& store, WorkerPool& verifiers, RateLimiter& submissions,
                   ApiLimits limits, Now now, DailyChallenges::Draw draw)
    : store_(store),
      verifiers_(verifiers),
      submissions_(submissions),
      limits_(limits),
      now_(std::move(now)),
      challenges_(store, std::move(draw)) {}

ApiResponse BoardApi::handle(const ApiRequest& request) {
  try {
    // This path is settled before the general method test, which would otherwise refuse its POST.
    if (request.path == protocol::kSubmissionsPath) {
      if (request.method != "POST") return refusal(405, code::kMethod, "submissions are POSTed");
      return submit(request);
    }
    if (request.method != "GET" && request.method != "HEAD")
      return refusal(405, code::kMethod, "only GET here");
    if (request.path == protocol::kBoardsPath) return boards();
    if (request.path == protocol::kChallengePath) return challenge();
    if (request.path == protocol::kHealthPath) return health();
    if (request.path.starts_with(protocol::kReplaysPath))
      return replay(request.path.substr(protocol::kReplaysPath.size()));
    return refusal(404, code::kNotFound, "no such path");
  } catch (const StoreError&) {
    return refusal(503, code::kUnavailable,
                   "the board's database cannot be reached; try again later");
  } catch (const std::exception&) {
    return refusal(500, code::kInternal, "the board failed on this request");
  }
}

// Runs on a worker, yet judges by `at`, the time the submission arrived, so a wait in the queue
// across midnight costs the player nothing. A game without a challenge goes to the open board of
// that day.
std::variant<BoardPlace, RefusedReplay> BoardApi::place(
    const std::optional<common::Challenge>& challenge, WallClock::time_point at) {
  const std::chrono::sys_days today = dayOf(at);
  if (!challenge) return BoardPlace{BoardKind::open, dayText(today)};
  const std::chrono::sys_days day{challenge->day};
  const std::string named = dayText(day);
  // With a grace of 10 minutes, yesterday's challenge arriving at 00:04 is 4 minutes past midnight
  // and still ranks on yesterday's board; at 00:10 the test 10 < 10 fails and it is refused as
  // closed.
  const bool inGrace = day == today - std::chrono::days(1) && at - today < limits_.grace;
  if (day == today || inGrace) {
    // Yesterday's value is looked up with storedOf(), which may give nothing; an empty result
    // matches no challenge and ends in a refusal.
    const std::optional<std::uint32_t> drawn =
        day == today ? challenges_.of(challenge->day, unixMs(at)) : challenges_.storedOf(day);
    if (drawn && *drawn == challenge->timeOfDay) return BoardPlace{BoardKind::challenge, named};
    // Tested only after the match above, so a day whose drawn time equals the practice one still
    // ranks. The refusal is of the same kind as the one below; only the reason differs.
    if (*challenge == common::practiceChallenge(challenge->day))
      return refusedAs(Refusal::notTodaysChallenge,
                       "this is the practice challenge of " + named +
                           " (the public rule's time of day), which no board ranks; play the "
                           "challenge the board serves at " +
                           std::string(protocol::kChallengePath));
    return refusedAs(
        Refusal::notTodaysChallenge,
        "the time of day of this challenge is not the one the board drew for " + named);
  }
  // Here the day is neither today nor yesterday within the grace, so it lies ahead or has closed.
  if (day > today)
    return refusedAs(Refusal::wrongDay, "the challenge of " + named + " has not begun (today is " +
                                            dayText(today) + ", UTC)");
  return refusedAs(Refusal::wrongDay, "the challenge of " + named + " has closed; today's is " +
                                          dayText(today) + " (UTC)");
}

// The checks run from cheap to costly, so that a worker is taken up only by a well-formed
// submission whose replay is not yet known.
ApiResponse BoardApi::submit(const ApiRequest& request) {
  const WallClock::time_point submittedAt = now_();
  // Two measures of time go in: the limiter's own clock, and the UTC day as a count of days since
  // 1970-01-01 (1970-01-02 is 1), which changes at 00:00 UTC as the refusal below promises.
  switch (submissions_.check(request.clientAddress, RateLimiter::Clock::now(),
                             static_cast<long>(dayOf(submittedAt).time_since_epoch().count()))) {
    case RateLimiter::Verdict::allowed:
      break;
    case RateLimiter::Verdict::tooManyThisMinute:
      return refusal(429, code::kTooMany, "too many submissions from this address; wait a minute");
    case RateLimiter::Verdict::tooManyToday:
      return refusal(429, code::kTooManyToday,
                     "this address has sent all the submissions it may today; more are taken "
                     "from 00:00 UTC");
  }
  if (request.body.size() > limits_.maxBodyBytes)
    return refusal(413, std::string(refusalCode(Refusal::tooLarge)), "the request is too large");
  const auto submission = readSubmission(request.body);
  if (!submission)
    return refusal(400, code::kBadRequest, R"(send {"name": "...", "replay": "..."} as JSON)");
  if (!isValidPlayerName(submission->name))
    return refusal(422, code::kBadName, protocol::kNameRule);
  // The earlier limit covers the whole JSON body, escapes and name included; this one measures the
  // decoded replay alone.
  if (submission->replay.size() > limits_.verifier.maxReplayBytes)
    return refusal(413, refusalCode(Refusal::tooLarge), "the replay is too large");

  // The id comes from the replay's text alone, so the same text under another name is found here
  // and answered without playing it again.
  const std::string id = replayId(submission->replay);
  const std::string openDay = firstOpenDay(submittedAt);
  if (const auto known = store_.find(id)) return sentTwice(*known, store_.rank(*known), openDay);

  // The request's thread waits for its verification, which runs on a worker.
  auto verification =
      std::make_shared<std::packaged_task<std::variant<VerifiedGame, RefusedReplay>()>>(
          [this, replayText = submission->replay, submittedAt, limits = limits_.verifier] {
            // Lowers the queue gauge that the request's thread raised before posting.
            if (metrics_) metrics_->verificationTaken();
            const auto started = std::chrono::steady_clock::now();
            auto verdict = verifyReplay(
                replayText,
                [this, submittedAt](const std::optional<common::Challenge>& challenge) {
                  return place(challenge, submittedAt);
                },
                limits);
            // A refused replay is counted too. If verifyReplay() throws, this line is skipped and
            // the exception travels through the future.
            if (metrics_) metrics_->countVerification(std::chrono::steady_clock::now() - started);
            return verdict;
          });
  auto verdict = verification->get_future();
  // Raised before the post: a worker may start at once, and its lowering would otherwise come
  // first and show a depth of -1.
  if (metrics_) metrics_->verificationQueued();
  // The posted lambda holds the task through a shared_ptr, since a packaged_task can only be moved
  // and would make the lambda uncopyable.
  if (!verifiers_.tryPost([verification] { (*verification)(); })) {
    // The job will not run, so its lowering of the gauge is done here.
    if (metrics_) metrics_->verificationTaken();
    return refusal(503, code::kBusy, "the board is verifying many games; try again in a moment");
  }
  // Blocks until the worker is done and rethrows whatever it threw, so a StoreError raised inside
  // place() still reaches handle() and becomes a 503.
  const auto result = verdict.get();
  if (const auto* refused = std::get_if<RefusedReplay>(&result))
    return refusal(statusOf(refused->refusal), refusalCode(refused->refusal), refused->reason);
  const VerifiedGame& game = std::get<VerifiedGame>(result);

  // Two requests with one game can both pass the lookup above, so isNew decides which was first.
  // The score is the one the replayed game reached, and the time is that of arrival.
  const AddedEntry added =
      store_.add(NewEntry{id, game.gameKey, game.day, game.board, submission->name,
                          game.missilesDestroyed, unixMs(submittedAt), submission->replay});
  // Another submission of the same game was first, here or on another server.
  if (!added.isNew) return sentTwice(added.entry, store_.rank(added.entry), openDay);
  json body = entryJson(added.entry, store_.rank(added.entry), openDay);
  body[field::kBoard] = boardKindName(added.entry.board);
  body[field::kDay] = added.entry.day;
  return answer(200, body);
}

ApiResponse BoardApi::boards() {
  const WallClock::time_point now = now_();
  const std::string today = utcDay(now);
  const std::string openDay = firstOpenDay(now);
  try {
    json body{{field::kDay, today}};
    for (const BoardKind kind : {BoardKind::challenge, BoardKind::open}) {
      json entries = json::array();
      int rank = 0;
      // The rank is the position in the list, from 1, so it relies on top() giving the best entry
      // first.
      for (const BoardEntry& entry : store_.top(today, kind, limits_.boardLength))
        entries.push_back(entryJson(entry, ++rank, openDay));
      body[std::string(boardKindName(kind))] = std::move(entries);
    }
    ApiResponse boards = answer(200, body);
    // Locked only once the store has answered, so a slow database does not hold up other threads
    // at this mutex.
    const std::lock_guard lock(keptMutex_);
    kept_ = KeptBoards{today, std::chrono::steady_clock::now(), boards.body};
    return boards;
  } catch (const StoreError&) {
    // The database out of reach: the boards as they were a moment ago.
    const std::lock_guard lock(keptMutex_);
    // The day must match, or yesterday's boards would be shown as today's after midnight. The age
    // is taken on the steady clock, which a change of the system time does not disturb: with 60 s
    // allowed, an answer 59 s old is served and one 60 s old is not.
    if (kept_ && kept_->day == today &&
        std::chrono::steady_clock::now() - kept_->at < limits_.boardsKeptFor)
      return ApiResponse{200, std::string(protocol::kContentType), kept_->body};
    // Passes the StoreError on to handle(), which answers 503.
    throw;
  }
}

ApiResponse BoardApi::replay(const std::string& id) {
  if (!isReplayId(id)) return refusal(404, code::kNotFound, "no such replay");
  auto stored = store_.replay(id);
  if (!stored) return refusal(404, code::kNotFound, "no such replay");
  if (!isWatchable(stored->board, stored->day, firstOpenDay(now_())))
    return refusal(403, code::kNotYet,
                   "the games of the challenge of " + stored->day +
                       " can be watched once its day has closed (00:00 UTC, and " +
                       std::to_string(limits_.grace.count()) +
                       " minutes' grace for replays sent late)");
  return ApiResponse{200, "text/plain; charset=us-ascii", std::move(stored->text)};
}

std::string BoardApi::firstOpenDay(WallClock::time_point now) const {
  const std::chrono::sys_days today = dayOf(now);
  // With a grace of 10 minutes, 00:09 on 2024-03-02 gives 2024-03-01 and 00:10 gives 2024-03-02.
  // place() uses the same strict comparison, so a day's games become watchable just when it stops
  // ranking.
  return dayText(now - today < limits_.grace ? today - std::chrono::days(1) : today);
}

ApiResponse BoardApi::challenge() {
  const WallClock::time_point now = now_();
  const std::chrono::sys_days today = dayOf(now);
  // place() compares submissions with the value from this same call, so what is served here is
  // what ranks.
  const std::uint32_t timeOfDay = challenges_.of(std::chrono::year_month_day(today), unixMs(now));
  // The closing time is the next midnight; the grace is not included in it.
  return answer(200, json{{field::kDay, dayText(today)},
                          {field::kTimeOfDay, timeOfDay},
                          {field::kClosesAt, isoInstant(unixMs(today + std::chrono::days(1)))}});
}

ApiResponse BoardApi::health() {
  // A failing ping() reports itself by exception, which handle() turns into the answer.
  store_.ping();
  return answer(200, json{{field::kStatus, "ok"}});
}

}  // namespace host::board
