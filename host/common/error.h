// A failure the user is told about in one sentence: a bad command line, key script or file.
#pragma once

#include <string>

namespace host::common {

struct Error {
  std::string message;  // names the word, file or line at fault
};

}  // namespace host::common
