// The name a player gives with a submission: what the board accepts and shows.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/board/board_protocol.h"

namespace host::board {

inline constexpr std::size_t kMaxPlayerNameChars = protocol::kMaxNameChars;

// The board protocol's rule (protocol::kNameRule).
inline bool isValidPlayerName(std::string_view name) {
  return protocol::isValidName(name);
}

}  // namespace host::board
