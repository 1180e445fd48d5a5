// Opens and closes the runner's output files and turns their failures into OutputFileError.
#include "host/common/output_file.h"

#include <cerrno>
#include <cstring>

namespace host::common {

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
  throw OutputFileError("cannot write '" + path + "'" +
                        (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

}  // namespace

std::ofstream openOutputFile(const std::string& path) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) fail(path, errno);
  return out;
}

void closeOutputFile(std::ofstream& out, const std::string& path) {
  errno = 0;
  out.close();
  if (!out) fail(path, errno);
}

}  // namespace host::common
