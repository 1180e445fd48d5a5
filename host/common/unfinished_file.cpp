// The unfinished file's name, its lock, its removal on the signals that end a process, and the
// sweep of those a killed process left.
#include "host/common/unfinished_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>

namespace host::common {

namespace {

constexpr std::string_view kMarker = ".intercept-shield-unfinished-";
constexpr std::size_t kRandomLength = 6;
constexpr std::size_t kLongestPid = 9;
// Room for the mark, a process number and the letters within a name of at most NAME_MAX bytes.
constexpr std::size_t kLongestKeptName =
    NAME_MAX - kMarker.size() - kLongestPid - 2 - kRandomLength;
// Every signal whose default action ends the process, but SIGKILL and SIGSTOP's kin; the
// real-time ones are added where the handler is installed (their range is known only then).
constexpr std::array kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                       SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                       SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                       SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
constexpr int kMostSignals = 65;  // signal numbers are below this on Linux

// The names that the signal handler removes: fixed storage, since a handler may not allocate.
// A slot's name is written before it is marked ready, and the handler reads only ready ones.
// A name is ready before its file is made, so that no moment has the file without the name.
constexpr int kSlots = 32;
std::array<std::array<char, PATH_MAX>, kSlots> slotPaths;
std::array<std::atomic<bool>, kSlots> slotReady;

// Which slots are taken, and the handler's installation while any is: guarded by the mutex,
// never touched by the handler.
std::mutex registry;
std::array<bool, kSlots> slotTaken{};
int slotsTaken = 0;
std::array<bool, kMostSignals> installedHere{};

void removeAndEnd(int signal) {
  for (int i = 0; i < kSlots; ++i)
    if (slotReady[i].load()) ::unlink(slotPaths[i].data());
  // Ended as the signal would have ended it, for whoever waits for the process: at once, not
  // once the handler returns, when another one pending could come first.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &self, nullptr);
}

template <typename Each>
void forEachEndingSignal(const Each& each) {
  for (const int signal : kEndingSignals)
    each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < kMostSignals; ++signal)
    each(signal);
}

// The handler is there only while an unfinished file is: a program that takes these signals
// itself later (the window's toolkit does, when it finds them untouched) still can.
void installHandler() {
  struct sigaction action {};
  action.sa_handler = removeAndEnd;
  sigfillset(&action.sa_mask);
  forEachEndingSignal([&action](int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    // A signal that the process ignores (nohup's SIGHUP) or handles itself stays so.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) return;
    installedHere[signal] = ::sigaction(signal, &action, nullptr) == 0;
  });
}

void uninstallHandler() {
  forEachEndingSignal([](int signal) {
    if (!std::exchange(installedHere[signal], false)) return;
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == removeAndEnd)
      ::signal(signal, SIG_DFL);
  });
}

// A slot for a name, or -1 when every one is taken: the file is then made all the same, and
// only the sweep after its process has gone would remove it.
int takeSlot() {
  const std::lock_guard lock(registry);
  for (int i = 0; i < kSlots; ++i) {
    if (slotTaken[i]) continue;
    slotTaken[i] = true;
    if (slotsTaken++ == 0) installHandler();
    return i;
  }
  return -1;
}

void name(int slot, const std::string& path) {
  if (slot < 0) return;
  slotReady[slot].store(false);
  if (path.size() >= PATH_MAX) return;
  std::memcpy(slotPaths[slot].data(), path.c_str(), path.size() + 1);
  slotReady[slot].store(true);
}

void giveBack(int slot) {
  if (slot < 0) return;
  const std::lock_guard lock(registry);
  slotReady[slot].store(false);
  slotTaken[slot] = false;
  if (--slotsTaken == 0) uninstallHandler();
}

std::string randomLetters() {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand generator(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string letters;
  for (std::size_t i = 0; i < kRandomLength; ++i)
    letters.push_back(kLetters[pick(generator)]);
  return letters;
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Made under `path` and locked by this process for as long as it is open: the lock is what
// tells a sweep, on any machine or in any PID namespace, that the writer lives. -1 and errno
// when not made; EAGAIN when a sweep took the name first (it removes it).
int makeLocked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      ::close(fd);
      errno = EAGAIN;
      return -1;
    }
    // A file system without locks: the file is made all the same, and no sweep can lock it.
    return fd;
  }
  // A sweep that took the lock between the making and the locking has removed the name.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_nlink == 0) {
    ::close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

// Removes `name` in `folder` if its writer is gone: the lock its writer held for the file's
// whole life can be taken. Never through a link, never another user's.
bool removeIfUnlocked(int folder, const char* name) {
  struct stat named {};
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) return false;
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && sameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Still the file under that name, not one another sweep removed meanwhile.
    struct stat again {};
    if (::fstat(fd, &opened) == 0 && opened.st_nlink > 0 &&
        ::fstatat(folder, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(again, opened)) {
      removed = ::unlinkat(folder, name, 0) == 0;
    }
  }
  ::close(fd);
  return removed;
}

[[noreturn]] void fail(int error) {
  throw std::system_error(error, std::generic_category());
}

}  // namespace

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

UnfinishedFile::UnfinishedFile(const std::string& target) {
  const std::string folder = folderOf(target);
  removeStaleUnfinishedFiles(folder);
  const std::string stem = folder + "/" + nameOf(target).substr(0, kLongestKeptName) +
                           std::string(kMarker) + std::to_string(::getpid()) + "-";
  slot_ = takeSlot();
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = stem + randomLetters();
    name(slot_, path_);
    fd_ = makeLocked(path_);
    if (fd_ >= 0) return;
    if (errno != EEXIST && errno != EAGAIN) break;
  }
  const int error = errno;
  giveBack(std::exchange(slot_, -1));
  path_.clear();
  fail(error);
}

UnfinishedFile::UnfinishedFile(UnfinishedFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      fd_(std::exchange(other.fd_, -1)),
      slot_(std::exchange(other.slot_, -1)) {}

UnfinishedFile& UnfinishedFile::operator=(UnfinishedFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    fd_ = std::exchange(other.fd_, -1);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

UnfinishedFile::~UnfinishedFile() {
  remove();
}

void UnfinishedFile::remove() noexcept {
  // Removed while still locked: no sweep can mistake it for a dead writer's meanwhile.
  if (!path_.empty()) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  path_.clear();
  giveBack(std::exchange(slot_, -1));
}

void UnfinishedFile::renameOver(const std::string& target) {
  // On the disk before it takes the target's name: a crash then leaves the old file or the new.
  if (::fsync(fd_) != 0) fail(errno);
  // Renamed still open, and so locked: a sweep never takes it for a dead writer's.
  if (::rename(path_.c_str(), target.c_str()) != 0) fail(errno);
  path_.clear();
  giveBack(std::exchange(slot_, -1));
  ::close(std::exchange(fd_, -1));
  // And the new name on the disk too.
  const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

bool UnfinishedFile::renameAsNew(const std::string& path) {
  if (::fsync(fd_) != 0) fail(errno);
#ifdef __EMSCRIPTEN__
  // The page's C library has no renameat2: the second name alone.
  errno = ENOSYS;
  const int renamed = -1;
#else
  const int renamed =
      ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
#endif
  if (renamed != 0) {
    if (errno == EEXIST) return false;
    // A file system that cannot rename so: a second name, which exists only where none did.
    if (errno != EINVAL && errno != ENOSYS) fail(errno);
    if (::link(path_.c_str(), path.c_str()) != 0) {
      if (errno == EEXIST) return false;
      fail(errno);
    }
    ::unlink(path_.c_str());
  }
  path_.clear();
  giveBack(std::exchange(slot_, -1));
  ::close(std::exchange(fd_, -1));
  const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

std::optional<pid_t> unfinishedFileWriter(std::string_view name) {
  const auto marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return std::nullopt;
  const std::string_view rest = name.substr(marker + kMarker.size());
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view digits = rest.substr(0, dash);
  const std::string_view random = rest.substr(dash + 1);
  if (digits.empty() || digits.size() > kLongestPid || digits.front() == '0') return std::nullopt;
  if (random.size() != kRandomLength) return std::nullopt;
  pid_t pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  for (const char c : random)
    if (!isAlphanumeric(c)) return std::nullopt;
  return pid;
}

int removeStaleUnfinishedFiles(const std::string& folder) {
  // Through the folder's descriptor, so that every name is looked at and removed in one folder.
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  DIR* entries = ::fdopendir(descriptor);
  if (entries == nullptr) {
    ::close(descriptor);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    const auto writer = unfinishedFileWriter(entry->d_name);
    // This process's own are its live files: where locks are per process (NFS emulates flock
    // so), its own lock would not stop it.
    if (!writer || *writer == ::getpid()) continue;
    if (removeIfUnlocked(descriptor, entry->d_name)) ++removed;
  }
  ::closedir(entries);
  return removed;
}

}  // namespace host::common
