// The board server's command line.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "host/board/board_api.h"
#include "host/board/board_server.h"
#include "host/board/sql_database.h"
#include "host/common/error.h"

namespace host::board {

struct BoardOptions {
  ServerOptions server;
  ApiLimits limits;
  std::optional<std::string> sqlitePath;  // neither: the XDG data folder's board.sqlite
  std::optional<std::string> postgres;
  std::size_t workers = 2;
  std::size_t verificationQueue = 16;
  int submissionsPerMinute = 10;
  // The store: submissions an address may make in a UTC day, the database's connections and
  // timeouts, how long entries are kept, and an entry an operator takes off its board.
  int submissionsPerDay = 200;
  std::size_t databaseConnections = 4;
  PostgresTimeouts postgresTimeouts;
  int retentionDays = 0;  // 0: every entry kept
  int retentionKeep = 100;
  std::optional<std::string> removeId;
  bool helpAsked = false;
  bool versionAsked = false;
  std::string usage;
};

std::variant<BoardOptions, common::Error> parseBoardOptions(
    std::span<const std::string_view> arguments);

// $XDG_DATA_HOME/intercept-shield/board.sqlite, else ~/.local/share/...; none without a home.
std::optional<std::string> defaultSqlitePath();

}  // namespace host::board
