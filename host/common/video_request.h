// A video of a run as asked for: the file and its kind, the picture size, the part of the run it
// shows, and the runner's command-line words that ask for it. Free of FFmpeg, so that a command
// line is read, checked and written where no encoder is loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/emulated_time.h"

namespace host::common {

enum class VideoFormat {
  webm,  // VP9 and Opus: what browsers play
  mp4,   // H.264 and AAC: what every media player plays
  webp,  // an animated picture, no sound: for pages
  apng,  // an animated PNG, lossless, no sound
};

struct VideoSize {
  int width = 960;  // the picture at 4:3, as the window shows it
  int height = 720;
  friend constexpr bool operator==(const VideoSize&, const VideoSize&) = default;
};

inline constexpr int kVideoFramesPerSecond = 60;
inline constexpr int kMaxVideoSide = 4096;

// The instant of frame `frame`: the first whole ns at or after frame / 60 s.
constexpr services::EmulatedNs frameStartNs(std::int64_t frame) {
  return (frame * services::kNsPerSecond + kVideoFramesPerSecond - 1) / kVideoFramesPerSecond;
}
// The first frame whose instant lies at or after `ns`.
constexpr std::int64_t firstFrameAtOrAfter(services::EmulatedNs ns) {
  if (ns <= 0) return 0;
  return (ns - 1) * kVideoFramesPerSecond / services::kNsPerSecond + 1;
}
static_assert(frameStartNs(3) == 50'000'000 && firstFrameAtOrAfter(50'000'000) == 3);
static_assert(firstFrameAtOrAfter(frameStartNs(1)) == 1 && frameStartNs(1) == 16'666'667);

// The format a file name asks for; nothing for an ending the runner does not write.
std::optional<VideoFormat> videoFormatFor(std::string_view path);

// What a video does to a file already under its name: replaces it, or keeps it and takes the first
// free name with "-2", "-3"... before the ending (see free_name.h), said on standard error.
enum class ExistingFile { replaced, kept };

struct VideoRequest {
  std::string path;
  VideoFormat format = VideoFormat::webm;
  VideoSize size;
  services::EmulatedNs fromNs = 0;           // the video starts at the first frame from here
  std::optional<services::EmulatedNs> toNs;  // and ends before this, else at the run's stop
  ExistingFile existing = ExistingFile::replaced;
  friend bool operator==(const VideoRequest&, const VideoRequest&) = default;
};

// The runner's options for a video, named once for its parser and for the programs that call it.
inline constexpr std::string_view kVideoOption = "--video";
inline constexpr std::string_view kVideoSizeOption = "--video-size";
inline constexpr std::string_view kVideoFromOption = "--video-from";
inline constexpr std::string_view kVideoToOption = "--video-to";
inline constexpr std::string_view kVideoNewOption = "--video-new";

// The words of the runner's command line that ask for `request`, which it reads back as the same
// request: the instants to the nanosecond, so that a clip starts at the frame it was asked from.
std::vector<std::string> videoArguments(const VideoRequest& request);

// "WxH", as --video-size takes it.
std::string videoSizeText(VideoSize size);

// The program that encodes videos; the runner hands a run with a video over to it, and the
// window has it make its clips. It lies beside them.
inline constexpr std::string_view kVideoProgram = "intercept-shield-video";

}  // namespace host::common
