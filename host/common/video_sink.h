// Where a filmed run's pictures and sound go: the encoder of a video file, or whatever else takes
// them in order.
#pragma once

#include <cstdint>
#include <span>

namespace host::common {

class VideoSink {
 public:
  virtual ~VideoSink() = default;
  // The next frame: the 640 x 350 screen as three bytes (R, G, B) a pixel, row by row.
  // `sameAsLast` says it is the frame before again, which spares its conversion.
  virtual void addFrame(std::span<const std::uint8_t> screenRgb, bool sameAsLast) = 0;
  // The next samples of the speaker, 48 kHz mono; ignored where the video has no sound.
  virtual void addSamples(std::span<const std::int16_t> samples) = 0;
  // After the last frame and samples: the video is complete.
  virtual void finish() = 0;
};

}  // namespace host::common
