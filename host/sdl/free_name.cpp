// Counting up from the plain name to the first one not taken.
#include "host/sdl/free_name.h"

namespace host::sdl {

std::filesystem::path firstFreePath(const std::filesystem::path& folder, const std::string& name,
                                    const std::set<std::filesystem::path>& taken) {
  std::filesystem::path path = folder / name;
  const std::string stem = path.stem().string();
  const std::string ending = path.extension().string();
  for (int n = 2; std::filesystem::exists(path) || taken.contains(path); ++n)
    path = folder / (stem + "-" + std::to_string(n) + ending);
  return path;
}

}  // namespace host::sdl
