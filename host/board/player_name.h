// The name a player gives with a submission: what the board accepts and shows.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/board/board_protocol.h"

namespace host::board {

inline constexpr std::size_t kMaxPlayerNameChars = protocol::kMaxNameChars;

// The board protocol's rule (protocol::kNameRule): 1 to 16 printable ASCII characters (space to
// tilde), no space at either end.
bool isValidPlayerName(std::string_view name);

}  // namespace host::board
