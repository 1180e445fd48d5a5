// What a score board takes from the command line, checked before anything is played: its address
// and the player's name, by the board's own rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::cli {

// Why `url` is no board's address (http:// or https://); none when it is one.
std::optional<std::string> whyNotABoardAddress(std::string_view url);

// Why the board would refuse `name`; none when it takes it.
std::optional<std::string> whyNotAPlayerName(std::string_view name);

}  // namespace host::cli
