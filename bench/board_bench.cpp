// The score board: one minute of play verified, verified submissions a second over HTTP with
// SQLite and with PostgreSQL by number of verification workers (latency of a submission and peak
// RSS beside), the same with 1, 2 and 4 server processes on one PostgreSQL, board reads a second,
// and a flood of ten times the capacity against memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/board/replay_verifier.h"
#include "host/board/schema_migrations.h"
#include "host/board/sql_database.h"
#include "tests/board/board_fixture.h"
#include "tests/board/board_process.h"
#include "tests/board/board_replays.h"
#include "tests/board/postgres_server.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace board_test;
using test_support::TempFolder;
using Clock = std::chrono::steady_clock;

// A minute of play: the cursor moving and F1 every second, then Q and N.
std::string oneMinuteGame(std::uint32_t startHundredths) {
  std::string script = "0.1:space 0.2:space ";
  const char* keys[] = {"left", "up", "f1", "right", "down", "f1"};
  for (int tenth = 30, i = 0; tenth < 600; tenth += 5, ++i)
    script +=
        std::to_string(tenth / 10) + "." + std::to_string(tenth % 10) + ":" + keys[i % 6] + " ";
  script += "61:q 64:n";
  return recordRun(startHundredths, script);
}

// Distinct one-minute games: each is a replay of its own, so none is a repeat.
const std::vector<std::string>& games() {
  // Built on the first call and kept for the whole process. Callers that time something fetch it
  // before starting their clock, so recording 300 games stays out of the figures.
  static const std::vector<std::string> all = [] {
    std::vector<std::string> made;
    // The start values run from 100,000 in steps of 3,001 up to 997,299, so no two games share
    // one.
    for (std::uint32_t i = 0; i < 300; ++i)
      made.push_back(oneMinuteGame(100'000 + i * 3'001));
    return made;
  }();
  return all;
}

double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes. It is the peak of the process's whole life and never
  // falls, so a later benchmark's figure includes what earlier ones reached.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double currentRssMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  // The first two fields of statm are total and resident size in pages. With 4,096-byte pages,
  // 25,600 resident pages come out as 100 MB.
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void BM_VerifyOneMinuteGame(benchmark::State& state) {
  const std::string replay = oneMinuteGame(4'242'424);
  for (auto _ : state) {
    const auto verdict = host::board::verifyReplay(replay, kFixedDay, {});
    // A refusal may take a different path from a full verification, so its time must not pass for
    // one.
    if (!std::holds_alternative<host::board::VerifiedGame>(verdict)) {
      state.SkipWithError("the one-minute game was refused");
      return;
    }
    benchmark::DoNotOptimize(verdict);
  }
  // The time of the last key in oneMinuteGame's script; the two have to change together.
  state.counters["emulated_s"] = 64;
}
BENCHMARK(BM_VerifyOneMinuteGame)->Unit(benchmark::kMillisecond);

PostgresServer* sharedPostgres(std::string& why) {
  static std::unique_ptr<PostgresServer> server;
  static std::string reason;
  // The server object is kept even when its start fails, so a failure is remembered and later
  // calls return the same reason without another attempt. An empty reason means it runs.
  if (!server) {
    server = std::make_unique<PostgresServer>();
    reason = server->start();
  }
  why = reason;
  return reason.empty() ? server.get() : nullptr;
}

std::unique_ptr<host::board::SqlDatabase> freshDatabase(int kind, const TempFolder& folder,
                                                        std::string& why) {
  if (kind == 0) return host::board::openSqlite((folder.path() / "bench.sqlite").string());
  PostgresServer* postgres = sharedPostgres(why);
  if (!postgres) return nullptr;
  auto database = host::board::openPostgres(postgres->connection());
  host::board::migrateSchema(*database);
  static constexpr host::board::SqlStatement kEmpty{"empty_board", "DELETE FROM board_entries"};
  database->run(kEmpty, {});
  return database;
}

// Every game submitted once, by two clients a worker; the figure is the whole batch's.
void BM_Submissions(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto workers = static_cast<std::size_t>(state.range(1));
  const auto& replays = games();
  for (auto _ : state) {
    // Declared before the database and board, so the folder outlives the file they keep open in
    // it.
    TempFolder folder;
    std::string why;
    auto database = freshDatabase(kind, folder, why);
    if (!database) {
      state.SkipWithError(("no PostgreSQL: " + why).c_str());
      return;
    }
    ServerSettings settings;
    settings.workers = workers;
    // At most 16 submissions are under way at once (8 workers, two clients each), so the queue of
    // 64 does not fill, and the limit per minute is far above the 300 games sent.
    settings.queue = 64;
    settings.perMinute = 1'000'000;
    RunningBoard board(std::move(database), settings);
    std::atomic<std::size_t> next = 0;
    std::mutex mutex;
    std::vector<double> latenciesMs;
    std::atomic<int> failures = 0;
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (std::size_t c = 0; c < workers * 2; ++c)
      clients.emplace_back([&] {
        // The atomic increment gives each index to one client. The first index past the end stops
        // a client, so the counter finishes above the number of games.
        for (std::size_t i; (i = next++) < replays.size();) {
          const auto sent = Clock::now();
          const Answer answer = submit(board.port(), "Bench", replays[i]);
          const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
          if (answer.status != 200) ++failures;
          // Taken after the latency is computed, so waiting for the other clients' lock does not
          // count as server time.
          const std::lock_guard lock(mutex);
          latenciesMs.push_back(ms);
        }
      });
    for (std::thread& client : clients)
      client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latenciesMs.begin(), latenciesMs.end());
    // Failed submissions are part of this rate, so it means verified games a second only when the
    // failed counter is 0.
    state.counters["per_s"] = static_cast<double>(replays.size()) / seconds;
    // With 300 sorted latencies the median is read at index 150 and the 99th percentile at index
    // 297.
    state.counters["p50_ms"] = latenciesMs[latenciesMs.size() / 2];
    state.counters["p99_ms"] = latenciesMs[latenciesMs.size() * 99 / 100];
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["failed"] = failures.load();
  }
}
// One iteration already submits the whole batch. Real time is used because the work happens on
// other threads while the main one waits in join.
BENCHMARK(BM_Submissions)
    ->ArgNames({"postgres", "workers"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_BoardReads(benchmark::State& state) {
  TempFolder folder;
  RunningBoard board(host::board::openSqlite((folder.path() / "bench.sqlite").string()));
  // Fills the board before the timed loop, so the reads have entries to return.
  for (std::size_t i = 0; i < 30; ++i)
    submit(board.port(), "Reader", games()[i]);
  constexpr int kClients = 4;
  constexpr int kReadsEach = 500;
  for (auto _ : state) {
    std::atomic<int> failures = 0;
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&] {
        httplib::Client client("127.0.0.1", board.port());  // one kept-alive connection each
        for (int i = 0; i < kReadsEach; ++i) {
          const auto result = client.Get("/api/boards");
          if (!result || result->status != 200) ++failures;
        }
      });
    for (std::thread& client : clients)
      client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Four clients with 500 reads each make 2,000 reads, and the time includes opening their
    // connections.
    state.counters["reads_per_s"] = kClients * kReadsEach / seconds;
    state.counters["failed"] = failures.load();
  }
}
BENCHMARK(BM_BoardReads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two workers and a queue of four hold six submissions; sixty at once, five times over. The
// first rounds come from an address allowed everything (the answers: 200 or 503), the last with
// the default limit of ten a minute (429 too). Resident memory before and after.
void BM_Flood(benchmark::State& state) {
  const auto& replays = games();
  for (auto _ : state) {
    TempFolder folder;
    std::map<int, int> answers;
    std::mutex mutex;
    // Read after games() has been built, so the recordings do not count as growth.
    const double rssBefore = currentRssMb();
    // Runs on across both boards, which open the same database file. Four rounds and then one, of
    // 60 each, use exactly 300 games, so none is sent twice.
    std::size_t nextGame = 0;
    for (const int perMinute : {1'000'000, 10}) {
      ServerSettings settings;
      settings.workers = 2;
      settings.queue = 4;
      settings.perMinute = perMinute;
      RunningBoard board(host::board::openSqlite((folder.path() / "flood.sqlite").string()),
                         settings);
      for (int round = 0; round < (perMinute == 10 ? 1 : 4); ++round) {
        std::vector<std::thread> clients;
        // The replay is copied into the closure on this thread before nextGame moves on; reading
        // nextGame inside the client would race with the increment.
        for (int c = 0; c < 60; ++c, ++nextGame)
          clients.emplace_back([&, game = replays[nextGame % replays.size()]] {
            const int status = submit(board.port(), "Flood", game).status;
            const std::lock_guard lock(mutex);
            ++answers[status];
          });
        for (std::thread& client : clients)
          client.join();
      }
    }
    // Both boards are destroyed by now, so this is the memory that stayed with the process, not
    // the peak during the flood.
    state.counters["rss_growth_mb"] = currentRssMb() - rssBefore;
    for (const auto& [status, count] : answers)
      state.counters["http_" + std::to_string(status)] = count;
  }
}
BENCHMARK(BM_Flood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A board server process of the real program on PostgreSQL, with `workers` verifiers.
std::unique_ptr<BoardProcess> boardOnPostgres(const std::string& connection, int workers) {
  return std::make_unique<BoardProcess>(std::vector<std::string>{
      "--postgres", connection, "--workers", std::to_string(workers), "--queue", "256",
      "--per-minute", "1000000", "--daily-cap", "1000000", "--db-connections", "4"});
}

// The CPU time of every process of the PostgreSQL server, the ended backends included.
double postgresCpuSeconds(const PostgresServer& postgres) {
  const auto processes = postgres.processes();
  double sum = 0;
  for (std::size_t i = 0; i < processes.size(); ++i)
    sum += cpuSecondsOf(processes[i], i == 0);
  return sum;
}

// Many distinct one-minute games, recorded once (on every core) for the servers' benchmark.
const std::vector<std::string>& manyGames() {
  static const std::vector<std::string> all = [] {
    constexpr std::size_t kGames = 6'000;
    std::vector<std::string> made(kGames);
    std::atomic<std::size_t> next = 0;
    std::vector<std::thread> recorders;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency() / 2); ++t)
      recorders.emplace_back([&] {
        for (std::size_t i; (i = next++) < kGames;)
          made[i] = oneMinuteGame(static_cast<std::uint32_t>(200'000 + i * 1'201));
      });
    for (std::thread& recorder : recorders)
      recorder.join();
    return made;
  }();
  return all;
}

// Board server processes (1, 2, 4) on one PostgreSQL server, each with `workers` verifiers; kept
// alive clients, four a server, send every game once, spread over the servers. The figures:
// verified submissions a second (ranked, or answered as a repeat of a game already there), a
// submission's p50 and p99, and the servers' peak RSS.
void BM_ServersOnOnePostgres(benchmark::State& state) {
  const int servers = static_cast<int>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  const auto& replays = manyGames();
  std::string why;
  PostgresServer* postgres = sharedPostgres(why);
  if (!postgres) {
    state.SkipWithError(("no PostgreSQL: " + why).c_str());
    return;
  }
  for (auto _ : state) {
    {
      auto database = host::board::openPostgres(postgres->connection());
      host::board::migrateSchema(*database);
      database->execute("TRUNCATE board_entries");
    }
    std::vector<std::unique_ptr<BoardProcess>> running;
    for (int i = 0; i < servers; ++i) {
      running.push_back(boardOnPostgres(postgres->connection(), workers));
      if (running.back()->port() <= 0) {
        state.SkipWithError("a board server did not start");
        return;
      }
    }
    std::atomic<std::size_t> next = 0;
    std::mutex mutex;
    std::vector<double> latenciesMs;
    std::atomic<int> failures = 0;
    std::atomic<int> repeats = 0;
    const double postgresCpuBefore = postgresCpuSeconds(*postgres);
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < servers * std::max(4, workers * 2); ++c)
      clients.emplace_back([&, port = running[static_cast<std::size_t>(c % servers)]->port()] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        std::vector<double> mine;
        for (std::size_t i; (i = next++) < replays.size();) {
          const std::string body = nlohmann::json{{"name", "Bench"}, {"replay", replays[i]}}.dump();
          const auto sent = Clock::now();
          const auto result = client.Post("/api/submissions", body, "application/json");
          mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
          // Start times a few apart can seed the same first game: such a game is one entry.
          if (result && result->status == 409)
            ++repeats;
          else if (!result || result->status != 200)
            ++failures;
        }
        const std::lock_guard lock(mutex);
        latenciesMs.insert(latenciesMs.end(), mine.begin(), mine.end());
      });
    for (std::thread& client : clients)
      client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latenciesMs.begin(), latenciesMs.end());
    double rss = 0;
    double serversCpu = 0;
    for (const auto& server : running) {
      rss = std::max(rss, server->peakRssMb());
      serversCpu += cpuSecondsOf(server->pid());
    }
    const double postgresCpu = postgresCpuSeconds(*postgres) - postgresCpuBefore;
    // Where the machine's time goes, whatever else shares it: CPU milliseconds a submission in
    // the board servers (verification, HTTP, JSON) and in PostgreSQL.
    const auto perSubmission = [&](double cpuSeconds) {
      return cpuSeconds * 1000.0 / static_cast<double>(replays.size());
    };
    state.counters["server_cpu_ms"] = perSubmission(serversCpu);
    state.counters["postgres_cpu_ms"] = perSubmission(postgresCpu);
    state.counters["per_s"] =
        static_cast<double>(replays.size() - static_cast<std::size_t>(failures.load())) / seconds;
    state.counters["repeats"] = repeats.load();
    state.counters["p50_ms"] = latenciesMs[latenciesMs.size() / 2];
    state.counters["p99_ms"] = latenciesMs[latenciesMs.size() * 99 / 100];
    state.counters["server_peak_rss_mb"] = rss;
    state.counters["failed"] = failures.load();
  }
}
BENCHMARK(BM_ServersOnOnePostgres)
    ->ArgNames({"servers", "workers"})
    ->ArgsProduct({{1, 2, 4}, {3}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
