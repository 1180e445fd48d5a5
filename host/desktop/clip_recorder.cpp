// The window's video recording: the videos folder, the clip's name, and the video program's child
// process that encodes the clip from the run's replay.
#include "host/desktop/clip_recorder.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "host/common/quoted.h"
#include "host/common/video_request.h"
#include "host/desktop/user_dirs.h"

extern char** environ;

namespace host::desktop {

namespace fs = std::filesystem;

namespace {

// The descriptor under which the encoder finds the run's replay.
constexpr int kReplayDescriptor = 3;

// `text` in a file that lives in memory only, for a child to read as /dev/fd/N; -1 on failure.
int fileInMemory(const std::string& text) {
  const int descriptor = ::memfd_create("intercept-shield-clip", MFD_CLOEXEC);
  if (descriptor < 0) return -1;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(descriptor);
      return -1;
    }
    written += static_cast<std::size_t>(n);
  }
  ::lseek(descriptor, 0, SEEK_SET);
  return descriptor;
}

}  // namespace

std::optional<fs::path> videosFolder() {
  return userFolder("XDG_VIDEOS_DIR", "Videos");
}

std::string videoName(const std::tm& localTime) {
  char name[64];
  std::strftime(name, sizeof name, "intercept-shield-%Y-%m-%d-%H%M%S.webm", &localTime);
  return name;
}

std::vector<std::string> clipArguments(const fs::path& replay, const fs::path& video,
                                       services::EmulatedNs fromNs) {
  common::VideoRequest request;
  request.path = video.string();
  request.existing = common::ExistingFile::kept;
  request.fromNs = fromNs;
  std::vector<std::string> words{"--replay", replay.string()};
  for (std::string& word : common::videoArguments(request))
    words.push_back(std::move(word));
  return words;
}

fs::path videoProgramBesideThisProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return (error ? fs::path(".") : self.parent_path()) / common::kVideoProgram;
}

ClipRecorder::ClipRecorder(fs::path encoder, std::function<std::time_t()> clock)
    : encoder_(std::move(encoder)), clock_(std::move(clock)) {}

ClipRecorder::~ClipRecorder() {
  const std::lock_guard lock(makersMutex_);
  if (clipsUnderWay_.load() > 0) std::fputs("intercept-shield: finishing the video...\n", stderr);
  for (std::thread& maker : makers_)
    maker.join();
}

void ClipRecorder::start(services::EmulatedNs nowNs) {
  startNs_ = nowNs;
  std::fputs("intercept-shield: recording a video; F12 again stops it\n", stderr);
}

void ClipRecorder::stop(const replay::Replay& soFar) {
  if (!startNs_) return;
  const services::EmulatedNs fromNs = *startNs_;
  startNs_.reset();
  const std::lock_guard lock(makersMutex_);
  ++clipsUnderWay_;
  makers_.emplace_back([this, replay = soFar, fromNs] {
    makeClip(replay, fromNs);
    --clipsUnderWay_;
  });
}

void ClipRecorder::makeClip(replay::Replay replay, services::EmulatedNs fromNs) {
  const auto folder = videosFolder();
  if (!folder) {
    std::fputs("intercept-shield: no video: HOME is not set\n", stderr);
    return;
  }
  const std::time_t now = clock_();
  std::tm local{};
  localtime_r(&now, &local);
  std::error_code error;
  fs::create_directories(*folder, error);
  const int replayFile = fileInMemory(replay::formatReplay(replay));
  if (replayFile < 0) {
    std::fprintf(stderr, "intercept-shield: no video: cannot hold the replay: %s\n",
                 std::strerror(errno));
    return;
  }
  // The encoder names the clip when it is whole, after any other of the same second.
  const fs::path video = *folder / videoName(local);
  // The encoder is started directly, never through a shell: no name is read as a command.
  std::vector<std::string> words =
      clipArguments("/dev/fd/" + std::to_string(kReplayDescriptor), video, fromNs);
  words.insert(words.begin(), encoder_.string());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, replayFile, kReplayDescriptor);
  // The encoder starts with every signal as a new process has it, whatever this thread blocks:
  // a SIGTERM ends it, and it takes its unfinished file with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t ending;
  sigemptyset(&none);
  sigemptyset(&ending);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaddset(&ending, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &ending);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int spawned =
      ::posix_spawn(&child, encoder_.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(replayFile);
  int status = 0;
  if (spawned == 0) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (spawned != 0) {
    std::fprintf(stderr, "intercept-shield: no video: cannot start %s: %s\n",
                 common::printable(encoder_.string()).c_str(), std::strerror(spawned));
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "intercept-shield: the video %s could not be made\n",
                 common::printable(video.string()).c_str());
  }
}

}  // namespace host::desktop
