// Counting up from the plain name to the first one not taken.
#include "host/desktop/free_name.h"

namespace host::desktop {

namespace {

constexpr int kMostNamesTried = 10'000;

std::filesystem::path numbered(const std::filesystem::path& path, int n) {
  if (n < 2) return path;
  const std::string ending = path.extension().string();
  return path.parent_path() / (path.stem().string() + "-" + std::to_string(n) + ending);
}

}  // namespace

std::filesystem::path firstFreePath(const std::filesystem::path& folder, const std::string& name,
                                    const std::set<std::filesystem::path>& taken) {
  const std::filesystem::path plain = folder / name;
  std::filesystem::path path = plain;
  for (int n = 2; std::filesystem::exists(path) || taken.contains(path); ++n)
    path = numbered(plain, n);
  return path;
}

std::filesystem::path keepAsNewFile(const std::filesystem::path& folder, const std::string& name,
                                    std::string_view bytes) {
  const std::filesystem::path plain = folder / name;
  common::OutputFile file = common::OutputFile::newFileBeside(plain.string());
  file.write(bytes);
  // Tried name by name at the moment of taking it: a name free a moment before may not be now.
  for (int n = 1; n <= kMostNamesTried; ++n) {
    const std::filesystem::path path = numbered(plain, n);
    if (file.commitAsNew(path.string())) return path;
  }
  throw common::OutputFileError(common::cannotWrite(
      plain.string(), "every name up to -" + std::to_string(kMostNamesTried) + " is taken"));
}

}  // namespace host::desktop
