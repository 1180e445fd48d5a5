// A new file in a folder under a name nothing has taken yet, for files saved under the time of day.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/common/output_file.h"

namespace host::desktop {

// Writes `bytes` as a new file `folder`/`name`, or where that name is taken the first free one
// with "-2", "-3"... before the ending. Each name is taken exclusively: two writers in the same
// second (two windows) keep two files. Returns its path; throws OutputFileError.
std::filesystem::path keepAsNewFile(const std::filesystem::path& folder, const std::string& name,
                                    std::string_view bytes);

}  // namespace host::desktop
