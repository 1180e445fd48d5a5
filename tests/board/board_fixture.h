// A board server in the test's process on an ephemeral port of 127.0.0.1, with a fixed day, and
// an HTTP client of it.
#pragma once

#include <httplib.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>

#include "host/board/board_api.h"
#include "host/board/board_server.h"
#include "host/board/rate_limiter.h"
#include "host/board/score_store.h"
#include "host/board/worker_pool.h"

namespace board_test {

// Noon of the day every in-process server takes for today.
inline host::board::WallClock::time_point fixedNow() {
  using namespace std::chrono;
  // sys_days is midnight UTC, so this is 2026-12-25T12:00:00Z, twelve hours from a change of day
  // on either side.
  return sys_days{year{2026} / December / 25} + hours(12);
}
// Must name the same day as fixedNow, or challenges made for it would be refused.
inline constexpr const char* kFixedDay = "2026-12-25";

struct ServerSettings {
  int perMinute = 1000;
  int perDay = 100'000;
  std::chrono::minutes grace{10};
  host::board::BoardApi::Now now = fixedNow;
  host::board::DailyChallenges::Draw draw = host::board::cryptographicTimeOfDay;
  std::size_t workers = 2;
  std::size_t queue = 16;
  services::EmulatedNs maxRunNs = 60LL * 60 * services::kNsPerSecond;
};

class RunningBoard {
 public:
  RunningBoard(std::unique_ptr<host::board::SqlDatabase> database, ServerSettings settings = {})
      : RunningBoard(WithStore{}, std::move(settings), std::move(database)) {}
  // A pool of `connections` opened as requests need them.
  RunningBoard(host::board::ScoreStore::Connect connect, std::size_t connections,
               ServerSettings settings = {})
      : RunningBoard(WithStore{}, std::move(settings), std::move(connect), connections,
                     std::chrono::seconds(5)) {}
  ~RunningBoard() {
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  host::board::ScoreStore& store() { return store_; }

 private:
  struct WithStore {};
  // The store made of `storeArguments`, and the rest around it.
  template <class... StoreArguments>
  RunningBoard(WithStore, ServerSettings settings, StoreArguments&&... storeArguments)
      : store_(std::forward<StoreArguments>(storeArguments)...),
        verifiers_(settings.workers, settings.queue),
        limiter_({.perMinute = settings.perMinute, .perDay = settings.perDay}),
        api_(store_, verifiers_, limiter_, limitsOf(settings), settings.now, settings.draw),
        server_(api_, serverOptions()) {
    port_ = server_.bind();
    thread_ = std::thread([this] { server_.serve(); });
  }

  static host::board::ServerOptions serverOptions() {
    host::board::ServerOptions options;
    options.port = 0;
    // Every client of a test or a benchmark is 127.0.0.1: the cap per address is not what they
    // measure (the attack test holds it to account).
    options.limits.maxConnectionsPerAddress = 1000;
    return options;
  }
  static host::board::ApiLimits limitsOf(const ServerSettings& settings) {
    host::board::ApiLimits limits;
    limits.verifier.maxRunNs = settings.maxRunNs;
    limits.grace = settings.grace;
    return limits;
  }

  // Declaration order matters: api_ takes references to the three members above it and server_
  // takes api_, so each is built after what it uses and destroyed before it.
  host::board::ScoreStore store_;
  host::board::WorkerPool verifiers_;
  host::board::RateLimiter limiter_;
  host::board::BoardApi api_;
  host::board::BoardServer server_;
  int port_ = -1;
  std::thread thread_;
};

// Status 0 means that no HTTP answer came; body stays null unless the answer was declared as JSON.
struct Answer {
  int status = 0;
  nlohmann::json body;
  std::string text;
};

inline Answer request(int port, const std::string& method, const std::string& path,
                      const std::string& body = "") {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60, 0);
  const auto result = method == "POST" ? client.Post(path.c_str(), body, "application/json")
                                       : client.Get(path.c_str());
  if (!result) return Answer{0, nullptr, "no answer: " + httplib::to_string(result.error())};
  Answer answer{result->status, nullptr, result->body};
  // With exceptions off, malformed JSON gives a discarded value instead of throwing.
  if (result->get_header_value("Content-Type").starts_with("application/json"))
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
  return answer;
}

inline Answer submit(int port, const std::string& name, const std::string& replay,
                     nlohmann::json extra = nlohmann::json::object()) {
  // Set after the extra fields, so name and replay win over the same keys there.
  extra["name"] = name;
  extra["replay"] = replay;
  return request(port, "POST", "/api/submissions", extra.dump());
}

}  // namespace board_test
