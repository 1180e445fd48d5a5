#include "host/common/same_file.h"

#include <filesystem>
#include <system_error>

#include "host/common/output_file.h"

namespace host::common {

bool sameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(a, error);
  if (fs::is_character_file(status) || fs::is_fifo(status)) return false;
  // Descriptors of this process are written in place, one output after the other.
  if (ownDescriptorNamed(a) && ownDescriptorNamed(b)) return false;
  if (fs::equivalent(a, b, error)) return true;
  std::error_code otherError;
  // A link to nothing yet is the file it will make.
  const fs::path left = fs::weakly_canonical(fs::absolute(whereWritten(a), error), error);
  const fs::path right =
      fs::weakly_canonical(fs::absolute(whereWritten(b), otherError), otherError);
  return !error && !otherError && left == right;
}

}  // namespace host::common
