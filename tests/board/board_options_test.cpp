// The board server's command line: what it reads, what it refuses, and a usage that lists what
// its manual describes.
#include "host/board/board_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/documented_options.h"

namespace {

using host::board::BoardOptions;
using host::board::parseBoardOptions;

std::variant<BoardOptions, host::common::Error> parse(std::vector<std::string_view> words) {
  return parseBoardOptions(words);
}

TEST(BoardOptions, TheDefaultsListenOnLoopbackWithSqliteAndTheOptionsChangeThem) {
  const auto defaults = std::get<BoardOptions>(parse({}));
  EXPECT_EQ(defaults.server.address, "127.0.0.1");
  EXPECT_FALSE(defaults.sqlitePath);
  EXPECT_FALSE(defaults.postgres);
  const auto given = std::get<BoardOptions>(
      parse({"--address", "0.0.0.0", "--port=0", "--postgres", "dbname=board", "--workers", "4",
             "--queue", "0", "--per-minute", "3", "--max-minutes", "2", "--site", "/srv/page"}));
  EXPECT_EQ(given.server.address, "0.0.0.0");
  EXPECT_EQ(given.server.port, 0);
  EXPECT_EQ(given.postgres, "dbname=board");
  EXPECT_EQ(given.workers, 4u);
  EXPECT_EQ(given.verificationQueue, 0u);
  EXPECT_EQ(given.submissionsPerMinute, 3);
  EXPECT_EQ(given.limits.verifier.maxRunNs, 120 * services::kNsPerSecond);
  EXPECT_EQ(given.server.siteFolder, "/srv/page");
  EXPECT_FALSE(given.server.trustedProxies.trusts(boost::asio::ip::make_address("127.0.0.1")));

  // The HTTP side's own.
  const auto http = std::get<BoardOptions>(
      parse({"--trusted-proxy", "127.0.0.1,fd00::/8", "--connections-per-address", "4",
             "--max-connections", "500", "--request-seconds", "3"}));
  EXPECT_TRUE(http.server.trustedProxies.trusts(boost::asio::ip::make_address("127.0.0.1")));
  EXPECT_TRUE(http.server.trustedProxies.trusts(boost::asio::ip::make_address("fd12::1")));
  EXPECT_FALSE(http.server.trustedProxies.trusts(boost::asio::ip::make_address("127.0.0.2")));
  EXPECT_EQ(http.server.limits.maxConnectionsPerAddress, 4u);
  EXPECT_EQ(http.server.limits.maxConnections, 500u);
  EXPECT_EQ(http.server.limits.requestDeadline, std::chrono::seconds(3));
  EXPECT_EQ(defaults.server.limits.requestDeadline, std::chrono::seconds(10));
  // Every submission that the verifiers may hold or queue has a place on the server's side.
  EXPECT_GE(given.server.submissionThreads + given.server.submissionQueue,
            given.workers + given.verificationQueue);
}

TEST(BoardOptions, AnythingElseIsRefusedNamingTheWordAtFault) {
  const std::pair<std::vector<std::string_view>, const char*> bad[] = {
      {{"--port", "65536"}, "--port"},
      {{"--workers", "0"}, "--workers"},
      {{"--per-minute", "-1"}, "--per-minute"},
      {{"--max-minutes", "x"}, "'x'"},
      {{"--sqlite", "a", "--postgres", "b"}, "--sqlite and --postgres"},
      {{"--port", "1", "--port", "2"}, "--port"},
      {{"--fast"}, "--fast"},
      {{"--trusted-proxy", "10.0.0.0/40"}, "--trusted-proxy"},
      {{"--connections-per-address", "0"}, "--connections-per-address"},
  };
  for (const auto& [words, named] : bad) {
    const auto parsed = parse(words);
    ASSERT_TRUE(std::holds_alternative<host::common::Error>(parsed)) << words.front();
    EXPECT_NE(std::get<host::common::Error>(parsed).message.find(named), std::string::npos)
        << std::get<host::common::Error>(parsed).message;
  }
}

TEST(BoardOptions, TheStoresOptionsAreReadAndBoundedBothWays) {
  const auto defaults = std::get<BoardOptions>(parse({}));
  EXPECT_EQ(defaults.submissionsPerDay, 200);
  EXPECT_EQ(defaults.limits.grace, std::chrono::minutes(10));
  EXPECT_EQ(defaults.retentionDays, 0);
  EXPECT_FALSE(defaults.removeId);
  const auto given = std::get<BoardOptions>(
      parse({"--daily-cap", "5", "--grace", "0", "--db-connections", "8", "--db-connect-timeout",
             "1", "--db-statement-timeout", "250", "--retention-days", "30", "--retention-keep",
             "7", "--remove", "0123"}));
  EXPECT_EQ(given.submissionsPerDay, 5);
  EXPECT_EQ(given.limits.grace, std::chrono::minutes(0));
  EXPECT_EQ(given.databaseConnections, 8u);
  EXPECT_EQ(given.postgresTimeouts.connectSeconds, 1);
  EXPECT_EQ(given.postgresTimeouts.statementMs, 250);
  EXPECT_EQ(given.retentionDays, 30);
  EXPECT_EQ(given.retentionKeep, 7);
  EXPECT_EQ(given.removeId, "0123");
  for (const auto& [words, named] :
       std::vector<std::pair<std::vector<std::string_view>, const char*>>{
           {{"--daily-cap", "-1"}, "--daily-cap"},
           {{"--grace", "1441"}, "--grace"},
           {{"--db-connections", "0"}, "--db-connections"},
           {{"--db-connect-timeout", "0"}, "--db-connect-timeout"},
           {{"--retention-days", "x"}, "--retention-days"},
           {{"--remove"}, "--remove"}}) {
    const auto parsed = parse(words);
    ASSERT_TRUE(std::holds_alternative<host::common::Error>(parsed)) << words.front();
    EXPECT_NE(std::get<host::common::Error>(parsed).message.find(named), std::string::npos)
        << std::get<host::common::Error>(parsed).message;
  }
}

TEST(BoardOptions, TheUsageListsWhatTheManualDescribesWithTheSameDefaults) {
  const std::string usage = std::get<BoardOptions>(parse({"--help"})).usage;
  const char* const manual = CIS_SOURCE_DIR "/desktop/intercept-shield-board.6.in";
  EXPECT_EQ(cis_test::optionsInUsage(usage), cis_test::optionsInManual(manual));
  EXPECT_EQ(cis_test::defaultsInUsage(usage), cis_test::defaultsInManual(manual));
}

// Decimal whatever the leading zeros, as a user means them, and nothing but digits.
TEST(BoardOptions, CountsAreDecimalDigitsOnly) {
  const auto given = std::get<BoardOptions>(parse({"--port", "08023", "--queue=010"}));
  EXPECT_EQ(given.server.port, 8023);
  EXPECT_EQ(given.verificationQueue, 10u);
  for (const std::string_view word : {"0x10", "+5", " 5", "5 ", "1e3", ""}) {
    const auto parsed = parse({"--queue", word});
    ASSERT_TRUE(std::holds_alternative<host::common::Error>(parsed)) << word;
    EXPECT_NE(std::get<host::common::Error>(parsed).message.find("--queue"), std::string::npos)
        << std::get<host::common::Error>(parsed).message;
  }
}

}  // namespace
