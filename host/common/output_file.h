// The one way the programs write their output files: checked before the work that fills them,
// written beside the target and renamed over it only when complete, so that a failure (a full
// disk, a removed folder, an error on the way) never truncates or removes what was there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "host/common/unfinished_file.h"

namespace host::common {

// A file that could not be written; what() names it and says why.
struct OutputFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether an output may be a character device or a pipe, written to as a stream.
enum class Streams { written, refused };

// An output on its way to `path`. A descriptor this process has open (/dev/stdout, /dev/fd/3,
// /proc/self/fd/3, by links or not) is written in place, through that descriptor: a shell's
// `>>` appends, and what else goes to it keeps its order. A regular file (or none yet) is
// written as an unfinished file
// in the same folder (see unfinished_file.h), made at the first write; commit() flushes it to the
// disk and renames it over the target, keeping an existing file's permissions, and a symbolic
// link keeps pointing where it did. A character device (a terminal, /dev/null) or a pipe with a
// reader is written to as a stream, unless refused. A file that is a mount point (one file
// bind-mounted) takes the finished bytes in place at commit(), no rename reaching it. What the
// rename would meet (an append-only or immutable folder or file, another user's file in a sticky
// folder) is refused at once. Anything else is refused.
class OutputFile {
 public:
  // Checks `path` at once: the folder exists and takes a new file, the target is not a folder;
  // a pipe is opened here, without waiting for a reader, and kept open. Throws OutputFileError.
  explicit OutputFile(std::string path, Streams streams = Streams::written);
  // An output for commitAsNew() only, in the folder of `path`: whatever `path` names now is
  // neither looked at nor ever replaced. Throws OutputFileError.
  static OutputFile newFileBeside(std::string path);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Uncommitted, the temporary file goes and the target is as it was.
  ~OutputFile();

  const std::string& path() const { return path_; }

  // Throws OutputFileError, after which the output is abandoned (the target as it was).
  void write(std::string_view bytes);
  void write(std::span<const std::uint8_t> bytes);
  // The unfinished file, made now if not yet, for a writer that opens it by its name (as
  // libavformat does); commit() flushes and renames it all the same. Only for a file, not a
  // stream. Throws OutputFileError.
  const std::string& unfinishedPath();
  // Everything written: the target replaced, or the stream closed. Throws OutputFileError.
  void commit();
  // Everything written, as a new file under `path` in the same folder as this output's path,
  // only if nothing has that name yet: false when something has (nothing is replaced, and the
  // output is still open for another name). Only for a file. Throws OutputFileError.
  bool commitAsNew(const std::string& path);
  // Gives up: the temporary file goes, a stream is closed.
  void abandon() noexcept;

 private:
  struct NewFile {};
  OutputFile(std::string path, NewFile);
  [[noreturn]] void fail(int error);
  void openOwnDescriptor(int descriptor, Streams streams);
  void startUnfinished();
  void copyUnfinishedIntoDescriptor();
  int descriptor() const { return stream_ >= 0 ? stream_ : unfinished_->descriptor(); }

  std::string path_;    // as the user named it, for messages
  std::string target_;  // the file the rename replaces, symbolic links followed
  std::optional<UnfinishedFile> unfinished_;  // beside target_, once made
  std::optional<std::uint32_t> mode_;         // the permissions of the file replaced
  std::optional<std::pair<std::uint32_t, std::uint32_t>> owner_;  // and its user and group
  int stream_ = -1;    // the device or pipe written to, when it is one
  int copyInto_ = -1;  // the descriptor that takes the unfinished file at the end, if one
  bool truncateAfterCopy_ = false;  // a mounted file, written from its start
  bool done_ = false;
};

// The descriptor of this process that `path` names (/dev/fd/N, /dev/std*, /proc/self/fd/N or
// /proc/PID/fd/N of this process, directly or through symbolic links), or none.
std::optional<int> ownDescriptorNamed(const std::string& path);

// `path` through its symbolic links, as far as they go: where a file named by a link to nothing
// yet (a dangling link) is made.
std::string whereWritten(const std::string& path);

// The name of the file that `path` is written into: for a descriptor of this process, the file's
// it holds (`--video /dev/stdout > clip.webm` names a WebM video), where it has one; else `path`.
std::string nameWrittenFor(const std::string& path);

// Writes `bytes` as the whole of `path`; throws OutputFileError.
void writeOutputFile(const std::string& path, std::string_view bytes);

// Why `path` cannot take a file that another writer makes beside it and renames over it, or
// none: its folder exists and takes new files, and it names a regular file or nothing. Leaves
// nothing behind.
std::optional<std::string> whyNoFileAt(const std::string& path);

// "cannot write 'PATH': WHY", the path shown printable.
std::string cannotWrite(std::string_view path, std::string_view why);

}  // namespace host::common
