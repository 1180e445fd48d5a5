// The unfinished file's name, its removal on the signals that end a process, and the sweep of
// those a killed process left.
#include "host/video/unfinished_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace host::video {

namespace {

constexpr std::string_view kMarker = ".intercept-shield-unfinished-";
constexpr std::size_t kRandomLength = 6;  // mkstemp's XXXXXX
constexpr std::array kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

// The names that the signal handler removes: fixed storage, since a handler may not allocate.
// A slot's name is written before it is marked in use, and the handler reads only marked ones.
constexpr int kSlots = 8;
std::array<std::array<char, PATH_MAX>, kSlots> slotPaths;
std::array<std::atomic<bool>, kSlots> slotInUse;

void removeAndEnd(int signal) {
  for (int i = 0; i < kSlots; ++i)
    if (slotInUse[i].load()) ::unlink(slotPaths[i].data());
  // Ended as the signal would have ended it, for whoever waits for the process.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void installHandlerOnce() {
  static const bool installed = [] {
    for (const int signal : kEndingSignals) {
      struct sigaction current {};
      ::sigaction(signal, nullptr, &current);
      // A signal that the process ignores (nohup's SIGHUP) stays ignored.
      if (current.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = removeAndEnd;
      sigemptyset(&action.sa_mask);
      for (const int other : kEndingSignals)
        sigaddset(&action.sa_mask, other);
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// The ending signals held back for the scope: the file and its slot come into being together.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals)
      sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

[[noreturn]] void fail(int error) {
  throw std::system_error(error, std::generic_category());
}

bool processGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

UnfinishedFile::UnfinishedFile(const std::string& target) : target_(target), slot_(-1) {
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  removeStaleUnfinishedFiles(folder.empty() ? "." : folder);
  installHandlerOnce();
  std::string pattern = target + std::string(kMarker) + std::to_string(::getpid()) + "-" +
                        std::string(kRandomLength, 'X');
  if (pattern.size() >= PATH_MAX) fail(ENAMETOOLONG);
  const SignalsHeld held;
  for (int i = 0; i < kSlots && slot_ < 0; ++i)
    if (!slotInUse[i].load()) slot_ = i;
  if (slot_ < 0) fail(EMFILE);
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) fail(errno);
  std::memcpy(slotPaths[slot_].data(), pattern.c_str(), pattern.size() + 1);
  slotInUse[slot_].store(true);
  path_ = pattern;
  // mkstemp makes the file for its owner alone; a video is as readable as any file written.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  ::close(descriptor);
}

UnfinishedFile::~UnfinishedFile() {
  if (slot_ < 0) return;
  ::unlink(path_.c_str());
  slotInUse[slot_].store(false);
}

void UnfinishedFile::complete() {
  if (std::rename(path_.c_str(), target_.c_str()) != 0) fail(errno);
  slotInUse[slot_].store(false);
  slot_ = -1;
}

std::optional<pid_t> unfinishedFileWriter(std::string_view name) {
  const auto marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return std::nullopt;
  std::string_view rest = name.substr(marker + kMarker.size());
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos) return std::nullopt;
  const std::string_view digits = rest.substr(0, dash);
  const std::string_view random = rest.substr(dash + 1);
  if (digits.size() > 9 || random.size() != kRandomLength) return std::nullopt;
  pid_t pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  for (const char c : random) {
    const bool alphanumeric =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alphanumeric) return std::nullopt;
  }
  if (pid <= 0) return std::nullopt;
  return pid;
}

int removeStaleUnfinishedFiles(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return 0;
  int removed = 0;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    const auto writer = unfinishedFileWriter(name);
    if (!writer) continue;
    struct stat status {};
    // Never through a link, never another user's, never a live process's.
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (status.st_uid != ::geteuid() || !processGone(*writer)) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace host::video
