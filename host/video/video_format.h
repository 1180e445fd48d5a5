// The kinds of video file the runner writes, told apart by the name's ending. Free of FFmpeg, so
// that a command line can be checked where the encoder is not built in.
#pragma once

#include <optional>
#include <string_view>

namespace host::video {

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

constexpr bool hasSound(VideoFormat format) {
  return format == VideoFormat::webm || format == VideoFormat::mp4;
}

// The format a file name asks for; nothing for an ending the runner does not write.
inline std::optional<VideoFormat> videoFormatFor(std::string_view path) {
  const auto endsWith = [&](std::string_view ending) {
    if (path.size() <= ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
      char c = path[path.size() - ending.size() + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != ending[i]) return false;
    }
    return true;
  };
  if (endsWith(".webm")) return VideoFormat::webm;
  if (endsWith(".mp4")) return VideoFormat::mp4;
  if (endsWith(".webp")) return VideoFormat::webp;
  if (endsWith(".apng")) return VideoFormat::apng;
  return std::nullopt;
}

}  // namespace host::video
