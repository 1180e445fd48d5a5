// The game's variables and how the run stopped, as one JSON object.
#pragma once

#include <string>

#include "game/game_state.h"
#include "host/common/output_file.h"
#include "host/headless/simulation.h"

namespace host::headless {

// Every GameState field under its own name, then "stop" (until, exit or error), "exitCode" (null
// while the program still runs), "error" (null unless one stopped it) and "emulatedSeconds".
// Each float is written as the double of its value, so that it reads back exactly.
std::string stateToJson(const game::GameState& state, const common::RunEnd& outcome);

// Writes the object into `file` and commits it; throws OutputFileError.
void writeStateFile(const game::GameState& state, const common::RunEnd& outcome,
                    common::OutputFile& file);

}  // namespace host::headless
