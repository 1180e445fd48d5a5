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
#include <random>
#include <utility>

#include "host/common/quoted.h"

namespace host::common {

namespace {

// The name the video's unfinished files have too: the target's, what it is, whose it is.
constexpr std::string_view kUnfinishedMark = ".intercept-shield-unfinished-";
constexpr std::size_t kRandomLetters = 6;
// Room for the mark, a process number and the letters within a name of at most NAME_MAX bytes.
constexpr std::size_t kLongestKeptName = NAME_MAX - kUnfinishedMark.size() - 12 - kRandomLetters;
constexpr int kMostLinksFollowed = 40;  // as the kernel's own limit

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

std::string randomLetters() {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand generator(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string letters;
  for (std::size_t i = 0; i < kRandomLetters; ++i)
    letters.push_back(kLetters[pick(generator)]);
  return letters;
}

// A new file beside `target` that nothing else has, with the permissions a new file gets.
// Returns its descriptor, or -1 with errno set.
int makeTemporaryBeside(const std::string& target, std::string& temporary) {
  const std::string stem = folderOf(target) + "/" + nameOf(target).substr(0, kLongestKeptName) +
                           std::string(kUnfinishedMark) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + randomLetters();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) temporary.clear();
      return fd;
    }
  }
  temporary.clear();
  errno = EEXIST;
  return -1;
}

// Whether the folder of `target` takes a new file: made and removed at once. errno when not.
bool folderTakesFiles(const std::string& target) {
  std::string probe;
  const int fd = makeTemporaryBeside(target, probe);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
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

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  struct stat status {};
  if (::stat(path_.c_str(), &status) == 0) {
    if (S_ISCHR(status.st_mode)) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) fail(errno);
      stream_ = true;
      return;
    }
    if (S_ISFIFO(status.st_mode)) {
      // Without waiting: a pipe that no one reads would hold the program here for good.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0 && errno == ENXIO)
        throw OutputFileError(cannotWrite(path_, "no program reads the pipe"));
      if (fd_ < 0) fail(errno);
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      stream_ = true;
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
      temporary_(std::exchange(other.temporary_, {})),
      mode_(other.mode_),
      owner_(other.owner_),
      fd_(std::exchange(other.fd_, -1)),
      stream_(other.stream_),
      done_(std::exchange(other.done_, true)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    abandon();
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    mode_ = other.mode_;
    owner_ = other.owner_;
    fd_ = std::exchange(other.fd_, -1);
    stream_ = other.stream_;
    done_ = std::exchange(other.done_, true);
  }
  return *this;
}

OutputFile::~OutputFile() {
  abandon();
}

void OutputFile::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  done_ = true;
}

void OutputFile::fail(int error) {
  abandon();
  throw OutputFileError(cannotWrite(path_, std::strerror(error)));
}

void OutputFile::startTemporary() {
  fd_ = makeTemporaryBeside(target_, temporary_);
  if (fd_ < 0) fail(errno);
  // The file it replaces keeps its permissions, and its owner where this process may say so.
  if (mode_) ::fchmod(fd_, *mode_);
  if (owner_ && (owner_->first != ::geteuid() || owner_->second != ::getegid())) {
    if (::fchown(fd_, owner_->first, owner_->second) != 0) {
      // Not ours to give away: the file is the writer's, as any new one is.
    }
  }
}

void OutputFile::write(std::string_view bytes) {
  if (done_) throw OutputFileError(cannotWrite(path_, "written already"));
  if (fd_ < 0) startTemporary();
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) fail(errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void OutputFile::commit() {
  if (done_) throw OutputFileError(cannotWrite(path_, "written already"));
  if (fd_ < 0) startTemporary();
  // On the disk before it takes the target's name: a crash then leaves the old file or the new.
  if (!stream_ && ::fsync(fd_) != 0) fail(errno);
  const int closed = ::close(std::exchange(fd_, -1));
  if (closed != 0 && errno != EINTR) fail(errno);
  if (stream_) {
    done_ = true;
    return;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  temporary_.clear();
  done_ = true;
  // And the new name on the disk too.
  const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void writeOutputFile(const std::string& path, std::string_view bytes) {
  OutputFile file(path);
  file.write(bytes);
  file.commit();
}

std::optional<std::string> whyNoFileAt(const std::string& path) {
  struct stat status {};
  std::string target = path;
  if (::stat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      if (S_ISDIR(status.st_mode)) return cannotWrite(path, "it is a folder");
      return cannotWrite(path, S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)
                                   ? "it is a device or a pipe, and this is written as a file"
                                   : kindOf(status.st_mode));
    }
    if (::access(path.c_str(), W_OK) != 0) return cannotWrite(path, std::strerror(errno));
  } else if (errno != ENOENT) {
    return cannotWrite(path, std::strerror(errno));
  } else {
    target = followDanglingLinks(path);
  }
  if (!folderTakesFiles(target)) return cannotWrite(path, std::strerror(errno));
  return std::nullopt;
}

}  // namespace host::common
