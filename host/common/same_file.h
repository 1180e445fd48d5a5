// Whether two paths name one file: an output that would replace an input, or another output.
#pragma once

#include <string>

namespace host::common {

// The same file by device and inode where it exists (through symbolic and hard links alike), or
// the same path once both are made absolute and resolved where it does not yet (a dangling link
// names the file it will make). Two descriptors of this process, written in place one after the
// other, are not the same output. A character device or a pipe, written as a stream, is never "the
// same" as another path.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace host::common
