#include "host/common/same_file.h"

#include <filesystem>
#include <system_error>

namespace host::common {

bool sameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(a, error);
  if (fs::is_character_file(status) || fs::is_fifo(status)) return false;
  if (fs::equivalent(a, b, error)) return true;
  std::error_code otherError;
  const fs::path left = fs::weakly_canonical(a, error);
  const fs::path right = fs::weakly_canonical(b, otherError);
  return !error && !otherError && left == right;
}

}  // namespace host::common
