// Counting up from the plain name to the first one not taken, each tried as the file takes it.
#include "host/common/free_name.h"

#include <string>

namespace host::common {

namespace {

constexpr int kMostNamesTried = 10'000;

}  // namespace

std::filesystem::path numberedName(const std::filesystem::path& plain, int n) {
  if (n < 2) return plain;
  const std::string ending = plain.extension().string();
  return plain.parent_path() / (plain.stem().string() + "-" + std::to_string(n) + ending);
}

std::filesystem::path commitUnderFreeName(OutputFile& file, const std::filesystem::path& plain) {
  // A name free a moment before may not be now: only the exclusive rename tells.
  for (int n = 1; n <= kMostNamesTried; ++n) {
    const std::filesystem::path path = numberedName(plain, n);
    if (file.commitAsNew(path.string())) return path;
  }
  throw OutputFileError(cannotWrite(
      plain.string(), "every name up to -" + std::to_string(kMostNamesTried) + " is taken"));
}

}  // namespace host::common
