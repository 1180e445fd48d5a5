/*
 * Builds the board's settings from its command line. boardCommandLine() declares the options and
 * ties the typed ones to fields of BoardOptions or OptionWords, whose values at that moment are
 * the defaults that the usage text shows. parseBoardOptions() then parses, reads the untyped
 * values, converts units and derives the server's limits from the board's. An error is returned as
 * a value, at the first problem found.
 */
#include "host/board/board_options.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "host/cli/command_line.h"
#include "host/common/quoted.h"

namespace host::board {

namespace {

using common::Error;

// What the typed options read that BoardOptions holds in another form.
struct OptionWords {
  // Each is filled from the default in BoardOptions before its option is declared, and converted
  // back after the parse.
  int maxMinutes = 0;
  int requestSeconds = 0;
  int graceMinutes = 0;
};

// A count from `low` to `high` read by CLI11 into `into`, whose value before the parse is the
// default shown.
template <typename T>
void addCount(cli::CommandLine& line, const std::string& name, const std::string& valueName,
              const std::string& help, T low, T high, T& into) {
  // The lambda copies name, low and high because it is called during the parse, after addCount()
  // has returned.
  line.addTyped(name, valueName, help, into,
                cli::wholeNumberFrom(low, high, [name, low, high](const std::string& word) {
                  return name + " takes a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not " + common::quoted(word);
                }));
}

// One place for the options: the parser and --help both come from it.
cli::CommandLine boardCommandLine(BoardOptions& into, OptionWords& words) {
  // The line keeps references to `into` and `words`, so both must outlive it.
  cli::CommandLine line(
      "intercept-shield-board",
      "The score board: verifies each submitted replay by playing it again and ranks the game it "
      "holds; serves the page beside its JSON API.",
      "Without --postgres the entries are kept in one SQLite file.");
  // The check accepts any word, so an unusable address is not noticed during the parse.
  line.addTyped("--address", "ADDRESS", "address to listen on", into.server.address,
                [](std::string&) { return std::optional<std::string>(); });
  addCount(line, "--port", "PORT", "port to listen on, 0 for any free one", 0, 65535,
           into.server.port);
  line.addValue("--site", "FOLDER", "the page's folder, served at / (default: the API alone)");
  line.addValue("--sqlite", "FILE",
                "the SQLite file (default: board.sqlite in $XDG_DATA_HOME/intercept-shield, else "
                "in ~/.local/share/intercept-shield)");
  line.addValue("--postgres", "CONNINFO",
                "a PostgreSQL connection string or URL, without a password (libpq reads the "
                "password file)");
  // The bounds are spelled as std::size_t because low, high and the target must all deduce the
  // same T; a plain 1 would not compile here.
  addCount(line, "--workers", "N", "replays verified at once", std::size_t{1}, std::size_t{256},
           into.workers);
  addCount(line, "--queue", "N", "submissions waiting for a worker; more are refused",
           std::size_t{0}, std::size_t{100'000}, into.verificationQueue);
  addCount(line, "--per-minute", "N", "submissions one address may make in a minute", 0, 1'000'000,
           into.submissionsPerMinute);
  // Must come before the option is declared, or the default shown would be 0. The division rounds
  // down: a limit of 90 seconds would be shown, and then used, as 1 minute.
  words.maxMinutes =
      static_cast<int>(into.limits.verifier.maxRunNs / (60 * services::kNsPerSecond));
  addCount(line, "--max-minutes", "N", "the longest run verified, in minutes of play", 1, 24 * 60,
           words.maxMinutes);
  // The HTTP side: who may speak for a client, and how much one client may hold.
  line.addValue("--trusted-proxy", "ADDR[/BITS][,...]",
                "reverse proxies (IPv4 or IPv6 addresses or networks) whose X-Forwarded-For is "
                "believed (default: none; every client is its peer's address)");
  addCount(line, "--connections-per-address", "N",
           "connections one client address may hold open at once", std::size_t{1},
           std::size_t{100'000}, into.server.limits.maxConnectionsPerAddress);
  addCount(line, "--max-connections", "N", "connections open at once in all", std::size_t{1},
           std::size_t{1'000'000}, into.server.limits.maxConnections);
  // The deadline is likewise cut to whole seconds before its option is declared.
  words.requestSeconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(into.server.limits.requestDeadline).count());
  addCount(line, "--request-seconds", "N",
           "the longest a request may take to arrive, headers and body", 1, 600,
           words.requestSeconds);
  // The store's options.
  addCount(line, "--daily-cap", "N", "submissions one address may make in a day, UTC", 0, 1'000'000,
           into.submissionsPerDay);
  // Zero is allowed and means no grace: yesterday's challenge then closes at midnight sharp.
  words.graceMinutes = static_cast<int>(into.limits.grace.count());
  addCount(line, "--grace", "MINUTES",
           "after midnight, yesterday's challenge is still ranked this long", 0, 24 * 60,
           words.graceMinutes);
  addCount(line, "--db-connections", "N", "PostgreSQL connections at most", std::size_t{1},
           std::size_t{64}, into.databaseConnections);
  addCount(line, "--db-connect-timeout", "SECONDS",
           "a PostgreSQL server that does not answer within it is out of reach", 1, 600,
           into.postgresTimeouts.connectSeconds);
  addCount(line, "--db-statement-timeout", "MS",
           "a PostgreSQL statement running longer is cancelled", 1, 3'600'000,
           into.postgresTimeouts.statementMs);
  addCount(line, "--retention-days", "N",
           "entries older than N days are kept only among the best of their board; 0: every "
           "entry kept",
           0, 100'000, into.retentionDays);
  addCount(line, "--retention-keep", "K",
           "with --retention-days, the best K of each board are kept", 0, 1'000'000,
           into.retentionKeep);
  line.addValue("--remove", "ID", "take the entry ID off its board, say what it was, and exit");
  line.addFlag("--version", "print the version and exit");
  return line;
}

}  // namespace

std::variant<BoardOptions, Error> parseBoardOptions(std::span<const std::string_view> arguments) {
  BoardOptions options;
  OptionWords words;
  // Both objects are declared before the line and so outlive it.
  cli::CommandLine line = boardCommandLine(options, words);
  options.usage = line.usage();  // its defaults are the values before the parse
  if (auto error = line.parse(arguments)) return *error;
  options.helpAsked = line.helpAsked();
  options.versionAsked = line.given("--version");
  // Leaves before the checks below, so --help and --version work even beside options that
  // contradict each other. A word the parser itself refuses has already ended in an error above.
  if (options.helpAsked || options.versionAsked) return options;
  if (auto site = line.value("--site")) options.server.siteFolder = *site;
  options.sqlitePath = line.value("--sqlite");
  options.postgres = line.value("--postgres");
  // Neither being given is no error; both members then stay empty, and the choice of a default
  // file is left to the caller.
  if (options.sqlitePath && options.postgres)
    return Error{"--sqlite and --postgres name two databases; give one"};
  // 60LL makes the product 64 bits wide: the longest run allowed, 1440 minutes, is 86,400 seconds,
  // whose nanoseconds do not fit in 32 bits.
  options.limits.verifier.maxRunNs = words.maxMinutes * 60LL * services::kNsPerSecond;
  // The HTTP server gets the API's own limit, so the two agree on the largest body.
  options.server.limits.maxBodyBytes = options.limits.maxBodyBytes;
  // A submission waits for its verification on a thread of the server's own: a few beyond the
  // workers (enough to hand the next jobs over at once; the rest wait in the queue, which costs
  // no thread), and the verifier's queue as theirs, so its figure bounds the waiting, not threads.
  constexpr std::size_t kSubmissionThreadsBeyondWorkers = 8;
  // With 4 workers and a queue of 100 this gives 4 + 8 = 12 threads; with a queue of 3 it gives 7,
  // and with no queue just the 4.
  options.server.submissionThreads =
      options.workers +
      std::min<std::size_t>(options.verificationQueue, kSubmissionThreadsBeyondWorkers);
  options.server.submissionQueue = options.verificationQueue;

  if (const auto proxies = line.value("--trusted-proxy")) {
    // One bad item fails the whole list, and the error quotes it all, so a mistyped proxy is not
    // silently dropped.
    const auto networks = parseNetworks(*proxies);
    if (!networks)
      return Error{
          "--trusted-proxy takes addresses or networks (ADDR[/BITS], IPv4 or IPv6) "
          "separated by commas, not " +
          common::quoted(*proxies)};
    options.server.trustedProxies = TrustedProxies(*networks);
  }
  // The words hold what the parse read, or the defaults put there earlier, so these conversions
  // are right whether or not the option was given.
  options.server.limits.requestDeadline = std::chrono::seconds(words.requestSeconds);
  options.limits.grace = std::chrono::minutes(words.graceMinutes);
  // Only recorded here; the entry is not touched during the parse.
  options.removeId = line.value("--remove");
  return options;
}

// An environment variable counts only if it holds an absolute path, so an empty or relative
// XDG_DATA_HOME falls through to HOME. With HOME=/srv/board alone the result is
// /srv/board/.local/share/intercept-shield/board.sqlite; with neither usable there is no default.
std::optional<std::string> defaultSqlitePath() {
  std::string folder;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    folder = data;
  else if (const char* home = std::getenv("HOME"); home && *home == '/')
    folder = std::string(home) + "/.local/share";
  else
    return std::nullopt;
  // Only the path is formed; neither the folder nor the file is created here.
  return folder + "/intercept-shield/board.sqlite";
}

}  // namespace host::board
