// Output files written beside their target and renamed over it, or to a stream as they come.
#include "host/common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#ifndef __EMSCRIPTEN__
#include <linux/fs.h>
#include <sys/ioctl.h>
#else
// The page's C library asks no file system for inode flags or mounts: none are ever seen.
#define FS_APPEND_FL 0x00000020
#define FS_IMMUTABLE_FL 0x00000010
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "host/common/quoted.h"

namespace host::common {

namespace {

constexpr int kMostLinksFollowed = 40;  // as the kernel's own limit

// Where a path that names nothing yet will be made: through its symbolic links, if it is one
// that points at nothing so far.
std::string followDanglingLinks(std::string path) {
  for (int i = 0; i < kMostLinksFollowed; ++i) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::array<char, PATH_MAX> target{};
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (length <= 0) return path;
    const std::string to(target.data(), static_cast<std::size_t>(length));
    path = to.front() == '/' ? to : folderOf(path) + "/" + to;
  }
  return path;
}

std::optional<int> numberIn(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

// The descriptor that a path with no link left to follow names: /dev/fd/N, /dev/stdin,
// /dev/stdout, /dev/stderr, or /proc/P/fd/N (or /proc/P/task/T/fd/N) for this process's P.
std::optional<int> descriptorOf(std::string_view path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const auto afterFd = [](std::string_view rest) -> std::optional<int> {
    if (!rest.starts_with("fd/")) return std::nullopt;
    return numberIn(rest.substr(3));
  };
  if (path.starts_with("/dev/")) return afterFd(path.substr(5));
  if (!path.starts_with("/proc/")) return std::nullopt;
  std::string_view rest = path.substr(6);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view process = rest.substr(0, slash);
  if (process != "self" && process != "thread-self" && numberIn(process) != ::getpid())
    return std::nullopt;
  rest.remove_prefix(slash + 1);
  if (rest.starts_with("task/")) {
    const auto next = rest.find('/', 5);
    if (next == std::string_view::npos || !numberIn(rest.substr(5, next - 5))) return std::nullopt;
    rest.remove_prefix(next + 1);
  }
  return afterFd(rest);
}

// Where the path of the file open as `descriptor` is, if it still has one.
std::optional<std::string> pathOfDescriptor(int descriptor) {
  std::array<char, PATH_MAX> name{};
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(link.c_str(), name.data(), name.size() - 1);
  if (length <= 0 || name[0] != '/') return std::nullopt;
  const std::string path(name.data(), static_cast<std::size_t>(length));
  struct stat named {};
  struct stat open {};
  if (::stat(path.c_str(), &named) != 0 || ::fstat(descriptor, &open) != 0) return std::nullopt;
  if (named.st_dev != open.st_dev || named.st_ino != open.st_ino) return std::nullopt;
  return path;
}

// Whether the folder of `target` takes a new file: made and removed at once. errno when not.
bool folderTakesFiles(const std::string& target) {
  try {
    const UnfinishedFile probe(target);
    return true;
  } catch (const std::system_error& error) {
    errno = error.code().value();
    return false;
  }
}

// The inode flags that chattr sets (append-only, immutable), or none where the file system has
// none or `path` cannot be opened to ask.
int inodeFlagsOf([[maybe_unused]] const std::string& path, [[maybe_unused]] int openFlags) {
#ifdef __EMSCRIPTEN__
  return 0;
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | openFlags);
  if (fd < 0) return 0;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
  ::close(fd);
  return flags;
#endif
}

// Whether `path` is where a file system (a single file bind-mounted, as a container's volume
// can be) is mounted: no rename can replace it.
bool isMountPoint([[maybe_unused]] const std::string& path) {
#ifdef __EMSCRIPTEN__
  return false;
#else
  struct statx about {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_MNT_ID,
              &about) != 0) {
    return false;
  }
  if ((about.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    return (about.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  struct statx folder {};
  if (::statx(AT_FDCWD, folderOf(path).c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &folder) != 0)
    return false;
  if ((about.stx_mask & folder.stx_mask & STATX_MNT_ID) != 0)
    return about.stx_mnt_id != folder.stx_mnt_id;
  return about.stx_dev_major != folder.stx_dev_major || about.stx_dev_minor != folder.stx_dev_minor;
#endif
}

// Why the rename that ends the writing would fail, found before any work: chattr's flags on
// the folder or the file, and a sticky folder's rule. None when nothing is seen against it.
std::optional<std::string> whyNoRenameOver(const std::string& target, const struct stat* existing) {
  const std::string folder = folderOf(target);
  const int folderFlags = inodeFlagsOf(folder, O_DIRECTORY);
  if ((folderFlags & FS_APPEND_FL) != 0)
    return "its folder is append-only (chattr +a): no file there can be replaced or removed";
  if ((folderFlags & FS_IMMUTABLE_FL) != 0)
    return "its folder is immutable (chattr +i): nothing there can change";
  if (existing == nullptr) return std::nullopt;
  const int fileFlags = inodeFlagsOf(target, 0);
  if ((fileFlags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0)
    return "it is append-only or immutable (chattr): it cannot be replaced";
  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) != 0) return std::nullopt;
  const uid_t user = ::geteuid();
  // Root may (CAP_FOWNER); anyone else only where the file or the folder is theirs.
  if ((folderStatus.st_mode & S_ISVTX) != 0 && user != 0 && existing->st_uid != user &&
      folderStatus.st_uid != user) {
    return "it is another user's file in a sticky folder, where only its owner may replace it";
  }
  return std::nullopt;
}

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISBLK(mode)) return "it is a block device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a file";
}

}  // namespace

std::optional<int> ownDescriptorNamed(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Walked a name at a time, each link read where it is met, so that the last one, the
  // kernel's link to what the descriptor holds, is seen before it would be followed.
  std::vector<std::string> left;  // the names still to walk, the next one last
  const auto push = [&left](std::string_view names) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= names.size()) {
      const auto slash = std::min(names.find('/', start), names.size());
      if (slash > start) parts.emplace_back(names.substr(start, slash - start));
      start = slash + 1;
    }
    left.insert(left.end(), parts.rbegin(), parts.rend());
  };
  std::string at;  // the walked part, "" for the root
  if (path.front() != '/') {
    std::array<char, PATH_MAX> here{};
    if (::getcwd(here.data(), here.size()) == nullptr) return std::nullopt;
    at = here.data();
    if (at == "/") at.clear();
  }
  push(path);
  for (int links = 0; !left.empty();) {
    const std::string name = std::move(left.back());
    left.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      at = at.substr(0, at.rfind('/') == std::string::npos ? 0 : at.rfind('/'));
      continue;
    }
    const std::string next = at + "/" + name;
    if (left.empty()) {
      if (const auto descriptor = descriptorOf(next)) return descriptor;
    }
    struct stat status {};
    if (::lstat(next.c_str(), &status) != 0) return std::nullopt;
    if (!S_ISLNK(status.st_mode)) {
      at = next;
      continue;
    }
    if (++links > kMostLinksFollowed) return std::nullopt;
    std::array<char, PATH_MAX> to{};
    const ssize_t length = ::readlink(next.c_str(), to.data(), to.size() - 1);
    if (length <= 0) return std::nullopt;
    const std::string_view target(to.data(), static_cast<std::size_t>(length));
    if (target.front() == '/') at.clear();
    push(target);
  }
  return std::nullopt;
}

std::string whereWritten(const std::string& path) {
  return followDanglingLinks(path);
}

std::string nameWrittenFor(const std::string& path) {
  const auto descriptor = ownDescriptorNamed(path);
  if (!descriptor) return path;
  return pathOfDescriptor(*descriptor).value_or(path);
}

std::string cannotWrite(std::string_view path, std::string_view why) {
  std::string message = "cannot write ";
  message += quoted(path);
  message += ": ";
  message += why;
  return message;
}

OutputFile::OutputFile(std::string path, Streams streams) : path_(std::move(path)) {
  if (const auto descriptor = ownDescriptorNamed(path_)) {
    openOwnDescriptor(*descriptor, streams);
    return;
  }
  struct stat status {};
  if (::stat(path_.c_str(), &status) == 0) {
    const bool isStream = S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode);
    if (isStream && streams == Streams::refused) {
      throw OutputFileError(
          cannotWrite(path_, "it is a device or a pipe, and this is written as a file"));
    }
    if (S_ISCHR(status.st_mode)) {
      stream_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (stream_ < 0) fail(errno);
      return;
    }
    if (S_ISFIFO(status.st_mode)) {
      // Without waiting: a pipe that no one reads would hold the program here for good.
      stream_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (stream_ < 0 && errno == ENXIO)
        throw OutputFileError(cannotWrite(path_, "no program reads the pipe"));
      if (stream_ < 0) fail(errno);
      ::fcntl(stream_, F_SETFL, ::fcntl(stream_, F_GETFL) & ~O_NONBLOCK);
      return;
    }
    if (!S_ISREG(status.st_mode)) throw OutputFileError(cannotWrite(path_, kindOf(status.st_mode)));
    // A file the user cannot write is not replaced behind their back either.
    if (::access(path_.c_str(), W_OK) != 0) fail(errno);
    char* real = ::realpath(path_.c_str(), nullptr);
    target_ = real != nullptr ? std::string(real) : path_;
    std::free(real);
    mode_ = status.st_mode & 07777;
    owner_ = {status.st_uid, status.st_gid};
    if (isMountPoint(target_)) {
      // No rename replaces a mounted file: it takes the finished file's bytes in place.
      copyInto_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (copyInto_ < 0) fail(errno);
      truncateAfterCopy_ = true;
      if (!folderTakesFiles(target_)) fail(errno);
      return;
    }
  } else {
    if (errno != ENOENT) fail(errno);
    target_ = followDanglingLinks(path_);
  }
  if (const auto why = whyNoRenameOver(target_, mode_ ? &status : nullptr))
    throw OutputFileError(cannotWrite(path_, *why));
  if (!folderTakesFiles(target_)) fail(errno);
}

OutputFile::OutputFile(std::string path, NewFile) : path_(std::move(path)), target_(path_) {
  if (const auto why = whyNoRenameOver(target_, nullptr))
    throw OutputFileError(cannotWrite(path_, *why));
  if (!folderTakesFiles(target_)) fail(errno);
}

OutputFile OutputFile::newFileBeside(std::string path) {
  return OutputFile(std::move(path), NewFile{});
}

void OutputFile::openOwnDescriptor(int descriptor, Streams streams) {
  const std::string which = "descriptor " + std::to_string(descriptor);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0)
    throw OutputFileError(cannotWrite(path_, which + " is not open"));
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
    throw OutputFileError(cannotWrite(path_, which + " is not open for writing"));
  const bool isFile = S_ISREG(status.st_mode);
  if (!isFile && streams == Streams::refused) {
    throw OutputFileError(
        cannotWrite(path_, "it is a device or a pipe, and this is written as a file"));
  }
  // Written through a copy of the descriptor: its file, its place in it and its appending are
  // the ones the shell set up, and what others wrote there before or write after stays.
  const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) fail(errno);
  if (!isFile || streams == Streams::written) {
    stream_ = copy;
    return;
  }
  // A writer that opens its file by its name (and may go back in it) has an unfinished file,
  // beside the open one where it has a name, copied into the descriptor at the end.
  copyInto_ = copy;
  const char* temporary = std::getenv("TMPDIR");
  const std::string temporaryFolder(temporary != nullptr && *temporary == '/' ? temporary : "/tmp");
  const std::string besideTemporary = temporaryFolder + "/" + std::to_string(descriptor);
  target_ = pathOfDescriptor(descriptor).value_or(besideTemporary);
  // Where the open file's folder takes no new file, the temporary folder does the work.
  if (folderTakesFiles(target_)) return;
  if (target_ == besideTemporary || !folderTakesFiles(besideTemporary)) fail(errno);
  target_ = besideTemporary;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      unfinished_(std::exchange(other.unfinished_, std::nullopt)),
      mode_(other.mode_),
      owner_(other.owner_),
      stream_(std::exchange(other.stream_, -1)),
      copyInto_(std::exchange(other.copyInto_, -1)),
      truncateAfterCopy_(other.truncateAfterCopy_),
      done_(std::exchange(other.done_, true)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    abandon();
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    unfinished_ = std::exchange(other.unfinished_, std::nullopt);
    mode_ = other.mode_;
    owner_ = other.owner_;
    stream_ = std::exchange(other.stream_, -1);
    copyInto_ = std::exchange(other.copyInto_, -1);
    truncateAfterCopy_ = other.truncateAfterCopy_;
    done_ = std::exchange(other.done_, true);
  }
  return *this;
}

OutputFile::~OutputFile() {
  abandon();
}

void OutputFile::abandon() noexcept {
  if (stream_ >= 0) ::close(std::exchange(stream_, -1));
  if (copyInto_ >= 0) ::close(std::exchange(copyInto_, -1));
  unfinished_.reset();
  done_ = true;
}

void OutputFile::fail(int error) {
  abandon();
  throw OutputFileError(cannotWrite(path_, std::strerror(error)));
}

void OutputFile::startUnfinished() {
  try {
    unfinished_.emplace(target_);
  } catch (const std::system_error& error) {
    fail(error.code().value());
  }
  const int fd = unfinished_->descriptor();
  // The file it replaces keeps its permissions, and its owner where this process may say so.
  if (mode_) ::fchmod(fd, *mode_);
  if (owner_ && (owner_->first != ::geteuid() || owner_->second != ::getegid())) {
    if (::fchown(fd, owner_->first, owner_->second) != 0) {
      // Not ours to give away: the file is the writer's, as any new one is.
    }
  }
}

void OutputFile::write(std::string_view bytes) {
  if (done_) throw OutputFileError(cannotWrite(path_, "written already"));
  if (stream_ < 0 && !unfinished_) startUnfinished();
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) fail(errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

const std::string& OutputFile::unfinishedPath() {
  if (done_) throw OutputFileError(cannotWrite(path_, "written already"));
  if (stream_ >= 0) throw OutputFileError(cannotWrite(path_, "it is written as a stream"));
  if (!unfinished_) startUnfinished();
  return unfinished_->path();
}

void OutputFile::commit() {
  if (done_) throw OutputFileError(cannotWrite(path_, "written already"));
  if (stream_ >= 0) {
    const int closed = ::close(std::exchange(stream_, -1));
    if (closed != 0 && errno != EINTR) fail(errno);
    done_ = true;
    return;
  }
  if (!unfinished_) startUnfinished();
  if (copyInto_ >= 0) {
    copyUnfinishedIntoDescriptor();
    return;
  }
  try {
    unfinished_->renameOver(target_);
  } catch (const std::system_error& error) {
    fail(error.code().value());
  }
  unfinished_.reset();
  done_ = true;
}

bool OutputFile::commitAsNew(const std::string& path) {
  if (done_) throw OutputFileError(cannotWrite(path_, "written already"));
  if (stream_ >= 0 || copyInto_ >= 0)
    throw OutputFileError(cannotWrite(path_, "it is not written as a new file"));
  if (!unfinished_) startUnfinished();
  try {
    if (!unfinished_->renameAsNew(path)) return false;
  } catch (const std::system_error& error) {
    fail(error.code().value());
  }
  unfinished_.reset();
  done_ = true;
  return true;
}

void OutputFile::copyUnfinishedIntoDescriptor() {
  const int from = ::open(unfinished_->path().c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) fail(errno);
  std::array<char, 1 << 16> buffer;
  off_t copied = 0;
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int error = got < 0 ? errno : 0;
      ::close(from);
      if (error != 0) fail(error);
      break;
    }
    for (std::string_view bytes(buffer.data(), static_cast<std::size_t>(got)); !bytes.empty();) {
      const ssize_t written = ::write(copyInto_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) {
        const int error = errno;
        ::close(from);
        fail(error);
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
      copied += written;
    }
  }
  // A file written from its start ends where the new contents do.
  if (truncateAfterCopy_ && (::ftruncate(copyInto_, copied) != 0 || ::fsync(copyInto_) != 0))
    fail(errno);
  const int closed = ::close(std::exchange(copyInto_, -1));
  unfinished_.reset();
  done_ = true;
  if (closed != 0 && errno != EINTR)
    throw OutputFileError(cannotWrite(path_, std::strerror(errno)));
}

void writeOutputFile(const std::string& path, std::string_view bytes) {
  OutputFile file(path);
  file.write(bytes);
  file.commit();
}

std::optional<std::string> whyNoFileAt(const std::string& path) {
  try {
    const OutputFile checked(path, Streams::refused);
    return std::nullopt;
  } catch (const OutputFileError& error) {
    return error.what();
  }
}

}  // namespace host::common
