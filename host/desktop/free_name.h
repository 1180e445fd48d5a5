// A file name in a folder that nothing has taken yet, for files saved under the time of day.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "host/common/output_file.h"

namespace host::desktop {

// `folder`/`name`, or where that exists already (two in the same second) or is in `taken` (a file
// still being made under it) the first that is neither of the names with "-2", "-3"... before
// the ending.
std::filesystem::path firstFreePath(const std::filesystem::path& folder, const std::string& name,
                                    const std::set<std::filesystem::path>& taken = {});

// Writes `bytes` as a new file `folder`/`name`, or where that name is taken the first free one
// with "-2", "-3"... before the ending. Each name is taken exclusively: two writers in the same
// second (two windows) keep two files. Returns its path; throws OutputFileError.
std::filesystem::path keepAsNewFile(const std::filesystem::path& folder, const std::string& name,
                                    std::string_view bytes);

}  // namespace host::desktop
