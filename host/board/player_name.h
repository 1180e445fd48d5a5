// The name a player gives with a submission: what the board accepts and shows.
#pragma once

#include <cstddef>
#include <string_view>

namespace host::board {

inline constexpr std::size_t kMaxPlayerNameChars = 16;

// 1 to 16 printable ASCII characters (space to tilde), not blank, no space at either end. The
// board shows a name as text, so markup in it is only characters.
bool isValidPlayerName(std::string_view name);

}  // namespace host::board
