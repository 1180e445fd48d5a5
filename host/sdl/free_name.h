// A file name in a folder that nothing has taken yet, for files saved under the time of day.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace host::sdl {

// `folder`/`name`, or where that exists already (two in the same second) or is in `taken` (a file
// still being made under it) the first that is neither of the names with "-2", "-3"... before
// the ending.
std::filesystem::path firstFreePath(const std::filesystem::path& folder, const std::string& name,
                                    const std::set<std::filesystem::path>& taken = {});

}  // namespace host::sdl
