/*
 * Each check returns nothing for an accepted word, otherwise a complete message that quotes it.
 */
#include "host/cli/board_inputs.h"

#include "host/board/player_name.h"
#include "host/common/quoted.h"

namespace host::cli {

// Only the prefix is compared, in lower case; host and port are not examined here.
std::optional<std::string> whyNotABoardAddress(std::string_view url) {
  if (url.starts_with("http://") || url.starts_with("https://")) return std::nullopt;
  return "bad board address " + common::quoted(url) + ": give http://HOST:PORT/";
}

std::optional<std::string> whyNotAPlayerName(std::string_view name) {
  if (board::isValidPlayerName(name)) return std::nullopt;
  return "bad name " + common::quoted(name) + ": the board takes 1 to " +
         std::to_string(board::kMaxPlayerNameChars) +
         " characters of printable ASCII (space to ~), with no space at either end";
}

}  // namespace host::cli
