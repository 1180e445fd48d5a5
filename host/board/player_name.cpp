/*
 * Checks a player's name byte by byte, so the length limit counts bytes and letters beyond ASCII
 * are refused.
 */
#include "host/board/player_name.h"

#include <algorithm>

namespace host::board {

bool isValidPlayerName(std::string_view name) {
  if (name.empty() || name.size() > kMaxPlayerNameChars) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  return std::ranges::all_of(name, [](char c) { return c >= ' ' && c <= '~'; });
}

}  // namespace host::board
