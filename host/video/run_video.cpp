// Films a headless run: frames taken at the first clock move at or after each frame's instant,
// so that a palette change shows in the frame where it happened, and the sound rendered from the
// tone log as the run goes.
#include "host/video/run_video.h"

#include <algorithm>
#include <limits>

#include "host/png/png_writer.h"
#include "sound/sample_clock.h"

namespace host::video {

namespace {

constexpr std::int64_t kSamplesPerFrame = sound::kSampleRateHz / kVideoFramesPerSecond;
static_assert(kSamplesPerFrame * kVideoFramesPerSecond == sound::kSampleRateHz);
constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max();

}  // namespace

RunFilm::RunFilm(headless::Simulation& simulation, VideoEncoder& encoder, ClipSpan span)
    : simulation_(&simulation),
      encoder_(&encoder),
      nextFrame_(firstFrameAtOrAfter(span.fromNs)),
      nextFrameNs_(frameStartNs(nextFrame_)),
      endFrame_(span.toNs ? std::max(nextFrame_, firstFrameAtOrAfter(*span.toNs)) : kNoEnd),
      soundStart_(nextFrame_ * kSamplesPerFrame),
      soundEnd_(span.toNs ? endFrame_ * kSamplesPerFrame : kNoEnd) {
  simulation.setObserver([this](const headless::Simulation&) {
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
    const bool same = anyFrame_ && screen.generation() == lastGeneration_;
    if (!same) png::attributesToRgb(screen.pixels(), screen.palette(), rgb_);
    encoder_->addFrame(rgb_, same);
    lastGeneration_ = screen.generation();
    anyFrame_ = true;
    nextFrameNs_ = frameStartNs(++nextFrame_);
  }
}

void RunFilm::writeSoundTo(std::int64_t endSample) {
  endSample = std::min(endSample, soundEnd_);
  const auto& log = simulation_->toneLog();
  while (renderer_.position() < endSample) {
    while (segmentsQueued_ < log.size() && segments_.push(log[segmentsQueued_]))
      ++segmentsQueued_;
    // Render no further than the first segment still waiting for room in the queue.
    std::int64_t until = endSample;
    if (segmentsQueued_ < log.size()) {
      until = std::min(until, sound::firstSampleOfTick(log[segmentsQueued_].startTick));
    }
    until = std::max(until, renderer_.position() + 1);
    const std::int64_t start = renderer_.position();
    samples_.resize(static_cast<std::size_t>(until - start));
    renderer_.render(samples_, segments_);
    // Only the clip's part goes out: the sound before it is rendered to keep the wave's phase.
    const std::int64_t from = std::max(start, soundStart_);
    if (from < until) {
      encoder_->addSamples(std::span(samples_).subspan(static_cast<std::size_t>(from - start)));
    }
  }
}

void RunFilm::finish() {
  simulation_->setObserver(nullptr);
  if (failure_) std::rethrow_exception(failure_);
  const services::EmulatedNs stopNs = simulation_->stopNs();
  writeSoundTo(sound::samplesIn(stopNs));
  writeFramesBefore(stopNs);
  encoder_->finish();
}

}  // namespace host::video
