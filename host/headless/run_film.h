// A headless run filmed: the screen at every frame's instant and the speaker's sound as the
// window plays it, handed to a video sink while the run goes, so that no frame is kept.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/common/video_request.h"
#include "host/common/video_sink.h"
#include "host/headless/simulation.h"
#include "services/emulated_time.h"
#include "sound/segment_renderer.h"
#include "sound/speaker_filter.h"

namespace host::headless {

struct ClipSpan {
  services::EmulatedNs fromNs = 0;           // the clip starts at the first frame at or after this
  std::optional<services::EmulatedNs> toNs;  // and ends before this, or at the run's stop
};

// The part of a run stopped by `untilNs` that `request` asks for.
ClipSpan clipSpanOf(const common::VideoRequest& request, services::EmulatedNs untilNs);

// Why the span holds no frame at all (it starts at or after its end), or nothing when it holds
// one: a video without a frame is no video, and no format can hold one.
std::optional<std::string> emptyClipReason(const ClipSpan& span);

// A run that stopped before the clip's first frame.
struct EmptyFilmError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RunFilm {
 public:
  // Watches `simulation` through its observer from now on; call before its run().
  RunFilm(Simulation& simulation, common::VideoSink& sink, ClipSpan span);
  // `onSecond(ns)` is called each time the run passes another whole second, for a progress line.
  void setProgress(std::function<void(services::EmulatedNs)> onSecond);
  // After the run: the frames and sound up to its stop (or the span's end), then the sink's
  // finish. Throws what the sink threw, also during the run (no failure passes through the
  // game), and EmptyFilmError when the run stopped before the first frame.
  void finish();

 private:
  void clockMoved();
  void writeFramesBefore(services::EmulatedNs ns);
  void writeSoundTo(std::int64_t endSample);

  Simulation* simulation_;
  common::VideoSink* sink_;
  std::int64_t firstFrame_;
  std::int64_t nextFrame_;
  services::EmulatedNs nextFrameNs_;
  std::int64_t endFrame_;    // no frame from this one on
  std::int64_t soundStart_;  // the sample that plays with the clip's first frame
  std::int64_t soundEnd_;
  sound::SegmentRenderer renderer_;
  sound::ToneLogCursor segments_;
  sound::SpeakerFilter speaker_;
  std::vector<std::int16_t> samples_;
  std::vector<std::uint8_t> rgb_;
  std::uint64_t lastGeneration_ = 0;
  std::exception_ptr failure_;
  std::function<void(services::EmulatedNs)> onSecond_;
  services::EmulatedNs nextSecondNs_ = services::kNsPerSecond;
};

}  // namespace host::headless
