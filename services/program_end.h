// The program's one way out: its normal end, and the run-time errors that stop it. Both unwind the
// game's thread to the host's entry point, which restores the display and reports the exit status.
#pragma once

#include <string>

namespace services {

// Thrown only by the functions below; caught only where a host
// starts the game. It carries no game state: the game has no error paths to recover.
struct ProgramEnd {
  int exitCode = 0;
  std::string message;  // the run-time error's text, empty for a normal end
};

// Ends the program with exit code 0, printing nothing.
[[noreturn]] void terminateProgram();

// Stops the program with "Illegal function call": a service was misused.
[[noreturn]] void failIllegalFunctionCall();

// Stops the program with "Overflow": a number too large for its service.
[[noreturn]] void failOverflow();

}  // namespace services
