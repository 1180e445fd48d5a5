// Opening the runner's output files, with one kind of failure for all of them.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>

namespace host::common {

// A file that could not be written; what() names it and says why.
struct OutputFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Opens `path` for writing from scratch, in binary, so that bytes go out as they are.
std::ofstream openOutputFile(const std::string& path);
// Flushes and closes, reporting a write that failed on the way.
void closeOutputFile(std::ofstream& out, const std::string& path);

}  // namespace host::common
