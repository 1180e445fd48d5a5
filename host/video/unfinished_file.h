// A video being written, beside its target under a name that says what it is and whose it is:
// "clip.webm.intercept-shield-unfinished-4711-q3ZbT0", 4711 being the writing process. It goes
// when the writer gives up, finishes, or is ended by SIGTERM, SIGINT or SIGHUP; SIGKILL leaves
// it, and the next video written in that folder removes it once its process is gone.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host::video {

class UnfinishedFile {
 public:
  // Creates the file, readable as the umask allows, after removing the stale ones beside it.
  // Throws std::system_error.
  explicit UnfinishedFile(const std::string& target);
  // Removes the file unless complete() gave it the target's name.
  ~UnfinishedFile();
  UnfinishedFile(const UnfinishedFile&) = delete;
  UnfinishedFile& operator=(const UnfinishedFile&) = delete;

  const std::string& path() const { return path_; }
  // Renames the file over the target. Throws std::system_error.
  void complete();

 private:
  std::string target_;
  std::string path_;
  int slot_;  // where the signal handler finds the name
};

// The process that wrote `name`, when `name` is an unfinished file's.
std::optional<pid_t> unfinishedFileWriter(std::string_view name);

// Removes the unfinished files in `folder` whose writer is gone: regular files of this user
// with such a name, whose process no longer exists. Returns how many went.
int removeStaleUnfinishedFiles(const std::filesystem::path& folder);

}  // namespace host::video
