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
  bool helpAsked = false;
  bool versionAsked = false;
  std::string usage;
};

std::variant<BoardOptions, common::Error> parseBoardOptions(
    std::span<const std::string_view> arguments);

// $XDG_DATA_HOME/intercept-shield/board.sqlite, else ~/.local/share/...; none without a home.
std::optional<std::string> defaultSqlitePath();

}  // namespace host::board
