// Films a headless run: frames taken at the first clock move at or after each frame's instant,
// so that a palette change shows in the frame where it happened, and the sound rendered from the
// tone log as the run goes, through the small speaker's filter as the window plays it.
#include "host/headless/run_film.h"

#include <algorithm>
#include <limits>

#include "host/common/decimal_seconds.h"
#include "host/common/screen_colours.h"
#include "sound/sample_clock.h"

namespace host::headless {

namespace {

constexpr std::int64_t kSamplesPerFrame = sound::kSampleRateHz / common::kVideoFramesPerSecond;
static_assert(kSamplesPerFrame * common::kVideoFramesPerSecond == sound::kSampleRateHz);
constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max();
// The window's speaker at full volume.
constexpr float kFullVolume = 1.0f;

std::string seconds(services::EmulatedNs ns) {
  return common::decimalSecondsText(ns) + " s";
}

}  // namespace

ClipSpan clipSpanOf(const common::VideoRequest& request, services::EmulatedNs untilNs) {
  ClipSpan span{request.fromNs, untilNs};
  if (request.toNs && *request.toNs < untilNs) span.toNs = request.toNs;
  return span;
}

std::optional<std::string> emptyClipReason(const ClipSpan& span) {
  if (!span.toNs ||
      common::firstFrameAtOrAfter(span.fromNs) < common::firstFrameAtOrAfter(*span.toNs)) {
    return std::nullopt;
  }
  return "the video would hold no frame: it starts at " + seconds(span.fromNs) +
         " and the run or the video ends at " + seconds(*span.toNs);
}

RunFilm::RunFilm(Simulation& simulation, common::VideoSink& sink, ClipSpan span)
    : simulation_(&simulation),
      sink_(&sink),
      firstFrame_(common::firstFrameAtOrAfter(span.fromNs)),
      nextFrame_(firstFrame_),
      nextFrameNs_(common::frameStartNs(nextFrame_)),
      endFrame_(span.toNs ? std::max(nextFrame_, common::firstFrameAtOrAfter(*span.toNs)) : kNoEnd),
      soundStart_(nextFrame_ * kSamplesPerFrame),
      soundEnd_(span.toNs ? endFrame_ * kSamplesPerFrame : kNoEnd),
      segments_(simulation.toneLog()) {
  simulation.setObserver([this](const Simulation&) {
    if (failure_) return;
    try {
      clockMoved();
    } catch (...) {
      failure_ = std::current_exception();
    }
  });
}

void RunFilm::setProgress(std::function<void(services::EmulatedNs)> onSecond) {
  onSecond_ = std::move(onSecond);
}

void RunFilm::clockMoved() {
  const services::EmulatedNs now = simulation_->nowNs();
  if (now < nextFrameNs_) return;  // the common case: a service call within a frame
  writeSoundTo(sound::samplesIn(now));
  writeFramesBefore(now + 1);
  if (onSecond_ && now >= nextSecondNs_) {
    onSecond_(now);
    nextSecondNs_ = (now / services::kNsPerSecond + 1) * services::kNsPerSecond;
  }
}

void RunFilm::writeFramesBefore(services::EmulatedNs ns) {
  while (nextFrameNs_ < ns && nextFrame_ < endFrame_) {
    const services::Screen& screen = simulation_->screen();
    const bool same = nextFrame_ > firstFrame_ && screen.generation() == lastGeneration_;
    if (!same) common::attributesToRgb(screen.pixels(), screen.palette(), rgb_);
    sink_->addFrame(rgb_, same);
    lastGeneration_ = screen.generation();
    nextFrameNs_ = common::frameStartNs(++nextFrame_);
  }
}

void RunFilm::writeSoundTo(std::int64_t endSample) {
  endSample = std::min(endSample, soundEnd_);
  // In pieces of a second at most: a skipped wait can move the clock by minutes at once.
  while (renderer_.position() < endSample) {
    const std::int64_t start = renderer_.position();
    const std::int64_t until = std::min(endSample, start + sound::kSampleRateHz);
    samples_.resize(static_cast<std::size_t>(until - start));
    renderer_.render(samples_, segments_);
    // The filter runs from the program's start, so that the clip's first sample is shaped as
    // the window's would be; only the clip's part goes out.
    speaker_.process(samples_, kFullVolume);
    const std::int64_t from = std::max(start, soundStart_);
    if (from < until) {
      sink_->addSamples(std::span(samples_).subspan(static_cast<std::size_t>(from - start)));
    }
  }
}

void RunFilm::finish() {
  simulation_->setObserver(nullptr);
  if (failure_) std::rethrow_exception(failure_);
  const services::EmulatedNs stopNs = simulation_->stopNs();
  writeSoundTo(sound::samplesIn(stopNs));
  writeFramesBefore(stopNs);
  if (nextFrame_ == firstFrame_) {
    throw EmptyFilmError("the video would hold no frame: the run stopped at " + seconds(stopNs) +
                         ", before the video's start at " +
                         seconds(common::frameStartNs(firstFrame_)));
  }
  sink_->finish();
}

}  // namespace host::headless
