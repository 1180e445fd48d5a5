// A file saved under the time of day, kept beside any of the same second.
#include "host/desktop/free_name.h"

#include "host/common/free_name.h"

namespace host::desktop {

std::filesystem::path keepAsNewFile(const std::filesystem::path& folder, const std::string& name,
                                    std::string_view bytes) {
  const std::filesystem::path plain = folder / name;
  common::OutputFile file = common::OutputFile::newFileBeside(plain.string());
  file.write(bytes);
  return common::commitUnderFreeName(file, plain);
}

}  // namespace host::desktop
