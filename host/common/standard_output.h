// Standard output and error as a command-line program owes them to its caller: a write to standard
// output that failed (a full disk, a closed descriptor, a pipe whose reader left) is an error
// that the exit status tells, as in coreutils; and a closed descriptor 0, 1 or 2 is never taken
// by a file the program opens, which would then receive what was meant for the terminal.
#pragma once

namespace host::common {

// Call first in main. Fills a closed descriptor 0, 1 or 2 with /dev/null opened for reading only
// (a write to it fails, and is reported), and registers the check at exit: where standard output
// could not take everything written to it, or cannot be closed, `program` says so on standard
// error and the process ends with status 1 (a status already above 1 is kept only where the
// program ends before the check, as on a fatal signal).
void guardStandardStreams(const char* program);

}  // namespace host::common
