// A headless run filmed: the screen at every frame's instant and the speaker's sound, handed to
// a VideoEncoder while the run goes, so that no frame is kept.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "host/common/segment_queue.h"
#include "host/headless/simulation.h"
#include "host/video/video_encoder.h"
#include "services/emulated_time.h"
#include "sound/segment_renderer.h"

namespace host::video {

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

struct ClipSpan {
  services::EmulatedNs fromNs = 0;           // the clip starts at the first frame at or after this
  std::optional<services::EmulatedNs> toNs;  // and ends before this, or at the run's stop
};

class RunFilm {
 public:
  // Watches `simulation` through its observer from now on; call before its run().
  RunFilm(headless::Simulation& simulation, VideoEncoder& encoder, ClipSpan span);
  // `onSecond(ns)` is called each time the run passes another whole second, for a progress line.
  void setProgress(std::function<void(services::EmulatedNs)> onSecond);
  // After the run: the frames and sound up to its stop (or the span's end), then the file.
  // Throws what the encoder threw, also during the run: no failure passes through the game.
  void finish();

 private:
  void clockMoved();
  void writeFramesBefore(services::EmulatedNs ns);
  void writeSoundTo(std::int64_t endSample);

  headless::Simulation* simulation_;
  VideoEncoder* encoder_;
  std::int64_t nextFrame_;
  services::EmulatedNs nextFrameNs_;
  std::int64_t endFrame_;    // no frame from this one on
  std::int64_t soundStart_;  // the sample that plays with the clip's first frame
  std::int64_t soundEnd_;
  sound::SegmentRenderer renderer_;
  common::SegmentQueue segments_;
  std::size_t segmentsQueued_ = 0;  // of the simulation's tone log
  std::vector<std::int16_t> samples_;
  std::vector<std::uint8_t> rgb_;
  std::uint64_t lastGeneration_ = 0;
  bool anyFrame_ = false;
  std::exception_ptr failure_;
  std::function<void(services::EmulatedNs)> onSecond_;
  services::EmulatedNs nextSecondNs_ = services::kNsPerSecond;
};

}  // namespace host::video
