// A file name in a folder that nothing has taken yet, for files saved under the time of day.
#pragma once

#include <filesystem>
#include <string>

namespace host::sdl {

// `folder`/`name`, or where that exists already (two in the same second) the first that does not
// of the names with "-2", "-3"... before the ending.
std::filesystem::path firstFreePath(const std::filesystem::path& folder, const std::string& name);

}  // namespace host::sdl
