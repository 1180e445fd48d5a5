// The program's end and its run-time errors, each carried to the host's entry point as a
// ProgramEnd.
#include "services/program_end.h"

namespace services {

void terminateProgram() {
  throw ProgramEnd{0, {}};
}

void failIllegalFunctionCall() {
  throw ProgramEnd{1, "Illegal function call"};
}

void failOverflow() {
  throw ProgramEnd{1, "Overflow"};
}

}  // namespace services
