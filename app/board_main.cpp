// The score board server: the page, and the API that ranks verified replays.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/version.h"
#include "host/board/board_api.h"
#include "host/board/board_metrics.h"
#include "host/board/board_options.h"
#include "host/board/board_server.h"
#include "host/board/rate_limiter.h"
#include "host/board/retention.h"
#include "host/board/score_store.h"
#include "host/board/worker_pool.h"
#include "host/common/quoted.h"
#include "host/common/standard_output.h"

namespace {

// Runs the score board as one process. The main thread settles bad options, help and version
// first, then opens the database and builds the store, worker pool, rate limiter, API and server,
// passing each to what is built after it. It then serves until stopped, while a second thread
// waits for a stop signal and calls stop on the server. The signal mask has to be set before any
// of these objects can start a thread. Command line mistakes end with status 2, and failures after
// that with status 1.
constexpr const char* kProgramName = "intercept-shield-board";
constexpr int kExitFailed = 1;
constexpr int kExitBadCommandLine = 2;

// Every message goes out printable: it may name a path, an address or a file's words.
int complain(const std::string& message, int status) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, host::common::printable(message).c_str());
  return status;
}

// SQLite keeps its one connection; PostgreSQL's are a bounded pool, opened as they are needed.
host::board::ScoreStore openStore(const host::board::BoardOptions& options) {
  using namespace host::board;
  if (options.postgres)
    return ScoreStore(
        [connection = *options.postgres, timeouts = options.postgresTimeouts] {
          return openPostgres(connection, timeouts);
        },
        options.databaseConnections,
        std::chrono::milliseconds(options.postgresTimeouts.statementMs));
  std::string path;
  if (options.sqlitePath) {
    path = *options.sqlitePath;
  } else {
    const auto fallback = defaultSqlitePath();
    if (!fallback) throw StoreError("no home folder for the database: give --sqlite FILE");
    path = *fallback;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  }
  return ScoreStore(openSqlite(path));
}

// The operator's --remove: what was taken off, or that there was nothing.
int removeEntry(host::board::ScoreStore& store, const std::string& id) {
  const auto quoted = [](const std::string& text) { return host::common::quoted(text); };
  const auto removed = store.remove(id);
  if (!removed) return complain("no entry " + quoted(id), kExitFailed);
  std::printf("removed %s: %s, %d missiles destroyed, on the %s board of %s\n",
              quoted(removed->id).c_str(), quoted(removed->name).c_str(), removed->score,
              std::string(host::board::boardKindName(removed->board)).c_str(),
              quoted(removed->day).c_str());
  return 0;
}

void report(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, host::common::printable(message).c_str());
}

// Each connection is a descriptor: the soft limit is raised to the hard one, and the server's cap
// on connections kept below it (with room for the database and the site's files).
void fitConnectionsToDescriptors(host::board::HttpLimits& limits) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  constexpr rlim_t kSpare = 64;
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur > kSpare &&
      limits.maxConnections > files.rlim_cur - kSpare)
    limits.maxConnections = static_cast<std::size_t>(files.rlim_cur - kSpare);
}

// One line a request on stderr, written whole.
void logLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) try {
  using namespace host::board;
  host::common::guardStandardStreams(kProgramName);
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parseBoardOptions(arguments);
  if (const auto* error = std::get_if<host::common::Error>(&parsed))
    return complain(error->message + " (see --help)", kExitBadCommandLine);
  BoardOptions& options = std::get<BoardOptions>(parsed);
  if (options.helpAsked) {
    std::fputs(options.usage.c_str(), stdout);
    return 0;
  }
  if (options.versionAsked) {
    std::printf("%s %s\n", kProgramName, app::kVersion);
    return 0;
  }
  if (!options.server.siteFolder.empty() &&
      !std::filesystem::is_directory(options.server.siteFolder))
    return complain("--site: no folder " + host::common::quoted(options.server.siteFolder),
                    kExitBadCommandLine);

  // SIGINT and SIGTERM stop the server from a thread of their own; every other thread is made
  // with them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that goes away mid-answer is no reason to end.
  signal(SIGPIPE, SIG_IGN);

  fitConnectionsToDescriptors(options.server.limits);
  options.server.log = logLine;

  try {
    BoardMetrics metrics;
    ScoreStore store = openStore(options);
    if (options.removeId) return removeEntry(store, *options.removeId);
    const DailyRetention retention(store, {options.retentionDays, options.retentionKeep}, report);
    WorkerPool verifiers(options.workers, options.verificationQueue);
    RateLimiter submissions(
        {.perMinute = options.submissionsPerMinute, .perDay = options.submissionsPerDay});
    BoardApi api(store, verifiers, submissions, options.limits);
    // The verifications and their queue, counted where the server's /metrics reads them.
    api.countInto(metrics);
    BoardServer server(api, options.server, metrics);
    const int port = server.bind();
    if (port < 0)
      return complain("cannot listen on " + host::common::quoted(options.server.address) +
                          " port " + std::to_string(options.server.port),
                      kExitFailed);
    std::printf("listening on http://%s:%d/\n",
                host::common::printable(options.server.address).c_str(), port);
    std::fflush(stdout);
    std::thread stopper([&server, stopSignals] {
      int signalNumber = 0;
      sigwait(&stopSignals, &signalNumber);
      server.stop();
    });
    server.serve();
    // Stopped by a signal, or by a failure of the listening socket: wake the signal thread.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  } catch (const StoreError& error) {
    return complain(error.what(), kExitFailed);
  } catch (const std::exception& error) {
    return complain(error.what(), kExitFailed);
  }
  return 0;
} catch (const std::exception& error) {
  return complain(std::string("stopped by a fault: ") + error.what(), kExitFailed);
}
