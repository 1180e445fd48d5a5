/*
 * Fills closed descriptors among 0 to 2 at startup and registers a check that flushes and closes
 * standard output at exit. The two halves share only the program's name, kept as a pointer, so
 * that string must live until exit.
 */
#include "host/common/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host::common {

namespace {

const char* programName = "";

void checkStandardOutput() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flushError = errno;
  // Read before fclose, which ends the stream's use; it catches an earlier failed write even when
  // the last flush succeeds.
  const bool failedBefore = std::ferror(stdout) != 0;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  const int closeError = errno;
  if (flushed && !failedBefore && closed) return;
  const int reason = !flushed && flushError != 0 ? flushError : closeError;
  std::fprintf(stderr, "%s: write error on standard output%s%s\n", programName,
               reason != 0 ? ": " : "", reason != 0 ? std::strerror(reason) : "");
  // Calling exit again inside an exit handler is undefined, so this ends the process directly,
  // skipping handlers registered earlier.
  std::_Exit(1);
}

}  // namespace

void guardStandardStreams(const char* program) {
  programName = program;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, which is this one: those below are open by now.
    const int filled = ::open("/dev/null", O_RDONLY);
    if (filled != descriptor && filled >= 0) ::close(filled);
  }
  std::atexit(checkStandardOutput);
}

}  // namespace host::common
