#include "host/board/board_options.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "host/cli/command_line.h"
#include "host/common/quoted.h"

namespace host::board {

namespace {

using common::Error;

std::optional<Error> readCount(const cli::CommandLine& line, const std::string& name, int low,
                               int high, auto& into) {
  const auto text = line.value(name);
  if (!text) return std::nullopt;
  const auto value = cli::wholeNumber(*text);
  if (!value || *value < low || *value > high)
    return Error{name + " takes a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not " + common::quoted(*text)};
  into = static_cast<std::remove_reference_t<decltype(into)>>(*value);
  return std::nullopt;
}

}  // namespace

std::variant<BoardOptions, Error> parseBoardOptions(std::span<const std::string_view> arguments) {
  cli::CommandLine line(
      "intercept-shield-board",
      "The score board: verifies each submitted replay by playing it again and ranks the game it "
      "holds; serves the page beside its JSON API.",
      "Without --postgres the entries are kept in one SQLite file.");
  line.addValue("--address", "ADDRESS", "address to listen on (default 127.0.0.1)");
  line.addValue("--port", "PORT", "port to listen on, 0 for any free one (default 8023)");
  line.addValue("--site", "FOLDER", "the page's folder, served at / (default: the API alone)");
  line.addValue("--sqlite", "FILE",
                "the SQLite file (default $XDG_DATA_HOME/intercept-shield/board.sqlite)");
  line.addValue("--postgres", "CONNINFO",
                "a PostgreSQL connection string or URL, without a password (libpq reads the "
                "password file)");
  line.addValue("--workers", "N", "replays verified at once (default 2)");
  line.addValue("--queue", "N", "submissions waiting for a worker; more are refused (default 16)");
  line.addValue("--per-minute", "N", "submissions one address may make in a minute (default 10)");
  line.addValue("--max-minutes", "N",
                "the longest session verified, in minutes of play (default 60)");
  // The HTTP side: who may speak for a client, and how much one client may hold.
  line.addValue("--trusted-proxy", "ADDR[/BITS][,...]",
                "reverse proxies (IPv4 or IPv6 addresses or networks) whose X-Forwarded-For is "
                "believed (default: none; every client is its peer's address)");
  line.addValue("--connections-per-address", "N",
                "connections one client address may hold open at once (default 32)");
  line.addValue("--max-connections", "N", "connections open at once in all (default 10000)");
  line.addValue("--request-seconds", "N",
                "the longest a request may take to arrive, headers and body (default 10)");
  // The store's options.
  line.addValue("--daily-cap", "N", "submissions one address may make in a day, UTC (default 200)");
  line.addValue("--grace", "MINUTES",
                "after midnight, yesterday's challenge is still ranked this long (default 10)");
  line.addValue("--db-connections", "N", "PostgreSQL connections at most (default 4)");
  line.addValue("--db-connect-timeout", "SECONDS",
                "a PostgreSQL server that does not answer within it is out of reach (default 3)");
  line.addValue("--db-statement-timeout", "MS",
                "a PostgreSQL statement running longer is cancelled (default 5000)");
  line.addValue("--retention-days", "N",
                "entries older than N days are kept only among the best of their board "
                "(default 0: every entry kept)");
  line.addValue("--retention-keep", "K",
                "with --retention-days, the best K of each board are kept (default 100)");
  line.addValue("--remove", "ID", "take the entry ID off its board, say what it was, and exit");
  line.addFlag("--version", "print the version and exit");
  if (auto error = line.parse(arguments)) return *error;

  BoardOptions options;
  options.usage = line.usage();
  options.helpAsked = line.helpAsked();
  options.versionAsked = line.given("--version");
  if (options.helpAsked || options.versionAsked) return options;
  if (auto address = line.value("--address")) options.server.address = *address;
  if (auto site = line.value("--site")) options.server.siteFolder = *site;
  options.sqlitePath = line.value("--sqlite");
  options.postgres = line.value("--postgres");
  if (options.sqlitePath && options.postgres)
    return Error{"--sqlite and --postgres name two databases; give one"};
  int maxMinutes = 60;
  for (auto error : {readCount(line, "--port", 0, 65535, options.server.port),
                     readCount(line, "--workers", 1, 256, options.workers),
                     readCount(line, "--queue", 0, 100'000, options.verificationQueue),
                     readCount(line, "--per-minute", 0, 1'000'000, options.submissionsPerMinute),
                     readCount(line, "--max-minutes", 1, 24 * 60, maxMinutes)})
    if (error) return *error;
  options.limits.verifier.maxRunNs = maxMinutes * 60LL * services::kNsPerSecond;
  options.server.limits.maxBodyBytes = options.limits.maxBodyBytes;
  // A submission waits for its verification on a thread of the server's own: a few beyond the
  // workers, and the verifier's queue as theirs, so its figure bounds the waiting, not threads.
  options.server.submissionThreads =
      options.workers + std::min<std::size_t>(options.verificationQueue, 8);
  options.server.submissionQueue = options.verificationQueue;

  if (const auto proxies = line.value("--trusted-proxy")) {
    const auto networks = parseNetworks(*proxies);
    if (!networks)
      return Error{
          "--trusted-proxy takes addresses or networks (ADDR[/BITS], IPv4 or IPv6) "
          "separated by commas, not " +
          common::quoted(*proxies)};
    options.server.trustedProxies = TrustedProxies(*networks);
  }
  int requestSeconds = 10;
  for (auto error :
       {readCount(line, "--connections-per-address", 1, 100'000,
                  options.server.limits.maxConnectionsPerAddress),
        readCount(line, "--max-connections", 1, 1'000'000, options.server.limits.maxConnections),
        readCount(line, "--request-seconds", 1, 600, requestSeconds)})
    if (error) return *error;
  options.server.limits.requestDeadline = std::chrono::seconds(requestSeconds);

  // The store's options.
  int graceMinutes = 10;
  for (auto error :
       {readCount(line, "--daily-cap", 0, 1'000'000, options.submissionsPerDay),
        readCount(line, "--grace", 0, 24 * 60, graceMinutes),
        readCount(line, "--db-connections", 1, 64, options.databaseConnections),
        readCount(line, "--db-connect-timeout", 1, 600, options.postgresTimeouts.connectSeconds),
        readCount(line, "--db-statement-timeout", 1, 3'600'000,
                  options.postgresTimeouts.statementMs),
        readCount(line, "--retention-days", 0, 100'000, options.retentionDays),
        readCount(line, "--retention-keep", 0, 1'000'000, options.retentionKeep)})
    if (error) return *error;
  options.limits.grace = std::chrono::minutes(graceMinutes);
  options.removeId = line.value("--remove");
  return options;
}

std::optional<std::string> defaultSqlitePath() {
  std::string folder;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    folder = data;
  else if (const char* home = std::getenv("HOME"); home && *home == '/')
    folder = std::string(home) + "/.local/share";
  else
    return std::nullopt;
  return folder + "/intercept-shield/board.sqlite";
}

}  // namespace host::board
