// A file being written beside its target, under a name that says what it is and whose it is:
// "clip.webm.intercept-shield-unfinished-4711-q3ZbT0", 4711 being the writing process. Its
// writer holds a lock on it (flock) from its making to its end. It goes when the writer gives
// up, finishes, or is ended by any signal whose default is to end it; SIGKILL leaves it, and the
// next one made in that folder removes it, its lock being free. The lock, not the process
// number, is the proof: a writer in another PID namespace or on another machine sharing the
// folder holds it as well.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace host::common {

class UnfinishedFile {
 public:
  // Removes the stale unfinished files beside `target`, then makes a new one there, open for
  // writing, with the permissions a new file gets. Throws std::system_error.
  explicit UnfinishedFile(const std::string& target);
  // Closes the file and removes it, unless renameOver() gave it another name.
  ~UnfinishedFile();
  UnfinishedFile(UnfinishedFile&& other) noexcept;
  UnfinishedFile& operator=(UnfinishedFile&& other) noexcept;
  UnfinishedFile(const UnfinishedFile&) = delete;
  UnfinishedFile& operator=(const UnfinishedFile&) = delete;

  const std::string& path() const { return path_; }
  int descriptor() const { return fd_; }

  // Flushes the file to the disk, closes it and renames it over `target`, then flushes the
  // folder. Throws std::system_error, the file still unfinished (and removed with this).
  void renameOver(const std::string& target);
  // The same under `path` only if nothing has that name yet (made exclusively: of two writers
  // one only gets it): false, the file still unfinished and open, when something has.
  bool renameAsNew(const std::string& path);
  // Closes and removes the file now.
  void remove() noexcept;

 private:
  std::string path_;
  int fd_ = -1;
  int slot_ = -1;  // where the signal handler finds the name, or none when all were taken
};

// The process that wrote `name`, when `name` is an unfinished file's: the whole of it is
// "NAME.intercept-shield-unfinished-PID-XXXXXX", XXXXXX letters and digits.
std::optional<pid_t> unfinishedFileWriter(std::string_view name);

// Removes the unfinished files in `folder` whose writer is gone: regular files (never through a
// link) of this user with such a name, not this process's, whose lock this process can take.
// Returns how many went.
int removeStaleUnfinishedFiles(const std::string& folder);

// The folder part of `path`: "." for a bare name.
std::string folderOf(const std::string& path);

}  // namespace host::common
