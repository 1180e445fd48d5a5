// The unfinished file's name, its removal on the signals that end a process, and the sweep of
// those a killed process left.
#include "host/common/unfinished_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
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
constexpr std::array kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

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
std::array<bool, kEndingSignals.size()> installedHere{};

void removeAndEnd(int signal) {
  for (int i = 0; i < kSlots; ++i)
    if (slotReady[i].load()) ::unlink(slotPaths[i].data());
  // Ended as the signal would have ended it, for whoever waits for the process.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The handler is there only while an unfinished file is: a program that takes these signals
// itself later (the window's toolkit does, when it finds them untouched) still can.
void installHandler() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction current {};
    ::sigaction(kEndingSignals[i], nullptr, &current);
    // A signal that the process ignores (nohup's SIGHUP) or handles itself stays so.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals)
      sigaddset(&action.sa_mask, other);
    installedHere[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

void uninstallHandler() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (!std::exchange(installedHere[i], false)) continue;
    struct sigaction current {};
    ::sigaction(kEndingSignals[i], nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == removeAndEnd)
      ::signal(kEndingSignals[i], SIG_DFL);
  }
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

bool processGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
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
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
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
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  giveBack(std::exchange(slot_, -1));
}

void UnfinishedFile::renameOver(const std::string& target) {
  // On the disk before it takes the target's name: a crash then leaves the old file or the new.
  if (::fsync(fd_) != 0) fail(errno);
  const int closed = ::close(std::exchange(fd_, -1));
  if (closed != 0 && errno != EINTR) fail(errno);
  if (::rename(path_.c_str(), target.c_str()) != 0) fail(errno);
  path_.clear();
  giveBack(std::exchange(slot_, -1));
  // And the new name on the disk too.
  const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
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
    if (!writer) continue;
    struct stat status {};
    // Never through a link, never another user's, never a live process's.
    if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
    if (!processGone(*writer)) continue;
    if (::unlinkat(descriptor, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(entries);
  return removed;
}

}  // namespace host::common
