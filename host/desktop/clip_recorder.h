// F12 in the window: a video of the run from one press to the next. The window only notes
// the two instants; the clip is made afterwards by the video program, run as a child process on
// the run's replay, so that playing never slows and the window loads no encoder.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/replay/replay_file.h"
#include "services/emulated_time.h"

namespace host::desktop {

// XDG_VIDEOS_DIR as xdg-user-dir VIDEOS finds it: user-dirs.dirs in $XDG_CONFIG_HOME (else
// ~/.config), else ~/Videos. None without a home.
std::optional<std::filesystem::path> videosFolder();

// "intercept-shield-2024-05-17-093015.webm" for that local time.
std::string videoName(const std::tm& localTime);

// The video program's command line that makes the clip: the replay, the video, where it starts.
std::vector<std::string> clipArguments(const std::filesystem::path& replay,
                                       const std::filesystem::path& video,
                                       services::EmulatedNs fromNs);

class ClipRecorder {
 public:
  // `encoder` is the video program, beside the game's; `clock` gives the time of day that names
  // a clip.
  explicit ClipRecorder(
      std::filesystem::path encoder,
      std::function<std::time_t()> clock = [] { return std::time(nullptr); });
  // Waits for the clips still being made, so that none is left half done.
  ~ClipRecorder();
  ClipRecorder(const ClipRecorder&) = delete;
  ClipRecorder& operator=(const ClipRecorder&) = delete;

  bool recording() const { return startNs_.has_value(); }
  // Window thread: recording starts at emulated instant `nowNs`.
  void start(services::EmulatedNs nowNs);
  // Window thread: recording stops; the clip of the run's replay from the start to its end
  // is made in the background, and where it went is said on standard error. It takes its name
  // when it is whole, the first free one: a clip of another window in the same second is kept. The
  // replay reaches the encoder as a file in memory, so that nothing is left on disk whatever ends
  // either.
  void stop(const replay::Replay& soFar);

 private:
  void makeClip(replay::Replay replay, services::EmulatedNs fromNs);

  std::filesystem::path encoder_;
  std::function<std::time_t()> clock_;
  std::optional<services::EmulatedNs> startNs_;
  std::mutex makersMutex_;
  std::vector<std::thread> makers_;
  std::atomic<int> clipsUnderWay_{0};
};

// The video program beside this one (/proc/self/exe).
std::filesystem::path videoProgramBesideThisProgram();

}  // namespace host::desktop
