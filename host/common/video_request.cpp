// The video's kind from its name, and the command-line words of a request.
#include "host/common/video_request.h"

#include "host/common/decimal_seconds.h"

namespace host::common {

std::optional<VideoFormat> videoFormatFor(std::string_view path) {
  const auto endsWith = [&](std::string_view ending) {
    // A path that is nothing but the ending, such as ".mp4", gets no format. The test also keeps
    // the subtraction below from wrapping when the path is shorter than the ending.
    if (path.size() <= ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
      char c = path[path.size() - ending.size() + i];
      // Only the path's letters are lowered, so the endings passed in must be lower case:
      // "RUN.MP4" then matches ".mp4".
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

std::string videoSizeText(VideoSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::vector<std::string> videoArguments(const VideoRequest& request) {
  std::vector<std::string> words{std::string(kVideoOption), request.path};
  if (request.existing == ExistingFile::kept) words.emplace_back(kVideoNewOption);
  // Sizes equal to the default add no words, so whoever reads the line must start from the same
  // 960x720.
  if (request.size != VideoSize{}) {
    words.insert(words.end(), {std::string(kVideoSizeOption), videoSizeText(request.size)});
  }
  if (request.fromNs != 0) {
    words.insert(words.end(), {std::string(kVideoFromOption), decimalSecondsText(request.fromNs)});
  }
  // Tested for presence, not for zero: an end at 0 ns is still written.
  if (request.toNs) {
    words.insert(words.end(), {std::string(kVideoToOption), decimalSecondsText(*request.toNs)});
  }
  return words;
}

}  // namespace host::common
