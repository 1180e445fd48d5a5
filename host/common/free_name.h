// A finished file given a name nothing has taken: the plain name, else "-2", "-3"... before its
// ending, each taken exclusively at the moment of naming, so that two writers picking one name at
// once (two windows saving in the same second) keep two files.
#pragma once

#include <filesystem>

#include "host/common/output_file.h"

namespace host::common {

// `plain` with "-n" before its ending ("clip.webm", 3: "clip-3.webm"); `plain` itself below 2.
std::filesystem::path numberedName(const std::filesystem::path& plain, int n);

// Commits `file` (an output made by OutputFile::newFileBeside(plain)) under `plain` or the first of
// its numbered names that nothing has, and returns that name. Throws OutputFileError.
std::filesystem::path commitUnderFreeName(OutputFile& file, const std::filesystem::path& plain);

}  // namespace host::common
