// Output files written beside their target and renamed over it, or to a stream as they come.
#include "host/common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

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

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISBLK(mode)) return "it is a block device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a file";
}

}  // namespace

std::string cannotWrite(std::string_view path, std::string_view why) {
  std::string message = "cannot write ";
  message += quoted(path);
  message += ": ";
  message += why;
  return message;
}

OutputFile::OutputFile(std::string path, Streams streams) : path_(std::move(path)) {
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
  } else {
    if (errno != ENOENT) fail(errno);
    target_ = followDanglingLinks(path_);
  }
  if (!folderTakesFiles(target_)) fail(errno);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      unfinished_(std::exchange(other.unfinished_, std::nullopt)),
      mode_(other.mode_),
      owner_(other.owner_),
      stream_(std::exchange(other.stream_, -1)),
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
    done_ = std::exchange(other.done_, true);
  }
  return *this;
}

OutputFile::~OutputFile() {
  abandon();
}

void OutputFile::abandon() noexcept {
  if (stream_ >= 0) ::close(std::exchange(stream_, -1));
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
  try {
    unfinished_->renameOver(target_);
  } catch (const std::system_error& error) {
    fail(error.code().value());
  }
  unfinished_.reset();
  done_ = true;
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
