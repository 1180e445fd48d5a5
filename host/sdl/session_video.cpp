// The window's video recording: the videos folder, the clip's name, and the runner's child
// process that encodes the clip from the session's replay.
#include "host/sdl/session_video.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "host/common/output_file.h"
#include "host/sdl/user_dirs.h"

// Makes video clips of a session in the background. start notes an emulated instant; stop copies
// the replay into a new thread, where makeClip puts it in a memory file, reserves a name, runs the
// encoder as a child process and waits for it. makersMutex_ guards the list of threads and
// namesMutex_ the names reserved by clips under way. The destructor joins every thread, so it can
// block until the last encoder ends.
extern char** environ;

namespace host::sdl {

namespace fs = std::filesystem;

namespace {

std::string secondsText(services::EmulatedNs ns) {
  // Whole ns as decimal seconds: exact, so the clip starts at the frame of the press.
  const std::string whole = std::to_string(ns / services::kNsPerSecond);
  std::string fraction = std::to_string(ns % services::kNsPerSecond);
  fraction.insert(0, 9 - fraction.size(), '0');
  return whole + "." + fraction;
}

// A name in `folder` that is neither a file's nor in `taken`: "-2", "-3"... before the ending.
fs::path freeName(const fs::path& folder, const std::string& name,
                  const std::set<fs::path>& taken) {
  fs::path path = folder / name;
  const std::string stem = path.stem().string();
  const std::string ending = path.extension().string();
  for (int n = 2; fs::exists(path) || taken.contains(path); ++n)
    path = folder / (stem + "-" + std::to_string(n) + ending);
  return path;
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
  return {"--replay",     replay.string(), "--video",
          video.string(), "--video-from",  secondsText(fromNs)};
}

fs::path runnerBesideThisProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return (error ? fs::path(".") : self.parent_path()) / "intercept-shield-sim";
}

SessionVideo::SessionVideo(fs::path runner) : runner_(std::move(runner)) {}

SessionVideo::~SessionVideo() {
  // Holding the lock while joining cannot deadlock, because the clip threads take only
  // namesMutex_.
  const std::lock_guard lock(makersMutex_);
  if (clipsUnderWay_.load() > 0) std::fputs("intercept-shield: finishing the video...\n", stderr);
  for (std::thread& maker : makers_)
    maker.join();
}

void SessionVideo::start(services::EmulatedNs nowNs) {
  startNs_ = nowNs;
  std::fputs("intercept-shield: recording a video; F12 again stops it\n", stderr);
}

void SessionVideo::stop(const replay::Replay& soFar) {
  // A stop without a start makes no clip.
  if (!startNs_) return;
  const services::EmulatedNs fromNs = *startNs_;
  startNs_.reset();
  const std::lock_guard lock(makersMutex_);
  // Counted before the thread exists, so its decrement cannot come first.
  ++clipsUnderWay_;
  // The thread owns a copy of the replay, so the caller may go on changing its own. Finished
  // threads stay in makers_ until the destructor joins them.
  makers_.emplace_back([this, replay = soFar, fromNs] {
    makeClip(replay, fromNs);
    --clipsUnderWay_;
  });
}

void SessionVideo::makeClip(replay::Replay replay, services::EmulatedNs fromNs) {
  const auto folder = videosFolder();
  if (!folder) {
    std::fputs("intercept-shield: no video: HOME is not set\n", stderr);
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::error_code error;
  fs::create_directories(*folder, error);
  // The replay goes to a private file of its own for the runner to read, and then away.
  std::string replayPath = (fs::temp_directory_path() / "intercept-shield-clip-XXXXXX").string();
  const int descriptor = ::mkstemp(replayPath.data());
  if (descriptor < 0) {
    std::fputs("intercept-shield: no video: cannot write a temporary file\n", stderr);
    return;
  }
  ::close(descriptor);
  try {
    replay::writeReplayFile(replay, replayPath);
  } catch (const common::OutputFileError& writeError) {
    std::fprintf(stderr, "intercept-shield: no video: %s\n", writeError.what());
    fs::remove(replayPath, error);
    return;
  }
  fs::path video;
  {
    const std::lock_guard lock(namesMutex_);
    video = freeName(*folder, videoName(local), namesTaken_);
    namesTaken_.insert(video);
  }
  // The runner is started directly, never through a shell: no name is read as a command.
  std::vector<std::string> words = clipArguments(replayPath, video, fromNs);
  words.insert(words.begin(), runner_.string());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned =
      ::posix_spawn(&child, runner_.c_str(), nullptr, nullptr, argv.data(), environ);
  int status = 0;
  if (spawned == 0) ::waitpid(child, &status, 0);
  fs::remove(replayPath, error);
  {
    const std::lock_guard lock(namesMutex_);
    namesTaken_.erase(video);
  }
  if (spawned != 0) {
    std::fprintf(stderr, "intercept-shield: no video: cannot start %s\n", runner_.c_str());
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::fprintf(stderr, "intercept-shield: video saved to %s\n", video.c_str());
  } else {
    std::fprintf(stderr, "intercept-shield: the video %s could not be made\n", video.c_str());
  }
}

}  // namespace host::sdl
