// STUB
#include "game/game.h"

#include "services/program_end.h"

namespace game {
void Game::run() { services::terminateProgram(); }
}  // namespace game
