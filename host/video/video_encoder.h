// A video file written frame by frame with FFmpeg's libraries: pictures of the screen at a fixed
// rate and the speaker's samples, muxed as they come. Nothing is kept beyond the encoders' own
// look-ahead, so a run of any length costs the same memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "host/common/video_request.h"
#include "host/common/video_sink.h"

namespace host::video {

// The library lacks an encoder or a container that the format needs; what() names it.
struct VideoUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Encoding or writing failed on the way; what() names the file and says why.
struct VideoWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class VideoEncoder final : public common::VideoSink {
 public:
  // Writes to an unfinished file beside `path` (see host/common/output_file.h); finish() renames
  // it to `path`, or with ExistingFile::kept to the first free of its names. Throws
  // VideoUnavailable or VideoWriteError.
  VideoEncoder(const std::string& path, common::VideoFormat format, common::VideoSize size,
               common::ExistingFile existing = common::ExistingFile::replaced);
  // Without finish(), the unfinished file is removed: no half-written video is left behind.
  ~VideoEncoder() override;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  void addFrame(std::span<const std::uint8_t> screenRgb, bool sameAsLast) override;
  // Ignored by formats without sound.
  void addSamples(std::span<const std::int16_t> samples) override;
  // Flushes the encoders, closes the file and gives it its name. Throws VideoWriteError.
  void finish() override;

  std::int64_t framesWritten() const;
  // The name the video took: its path, or after finish() with ExistingFile::kept the free one.
  const std::string& path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::video
