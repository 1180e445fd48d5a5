/*
 * Hands the check to the board protocol, so both accept the same names.
 */
#include "host/board/player_name.h"

namespace host::board {

bool isValidPlayerName(std::string_view name) {
  return protocol::isValidName(name);
}

}  // namespace host::board
