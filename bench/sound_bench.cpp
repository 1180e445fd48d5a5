// What the sound costs in CPU: reading and queueing a cue, a whole foreground call with its ticks,
// and one second of the speaker rendered from the tone log and streamed as the audio device would.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/common/segment_queue.h"
#include "services/emulated_clock.h"
#include "services/machine_host.h"
#include "sound/cues.h"
#include "sound/music_player.h"
#include "sound/music_string_reader.h"
#include "sound/segment_renderer.h"
#include "sound/tone_render.h"

namespace {

using namespace sound;

class TickingHost final : public services::MachineHost {
 public:
  explicit TickingHost(Playback& playback) : playback_(&playback) {}
  void timeAdvanced(services::EmulatedNs nowNs) override {
    for (; lastTick_ < services::lastTickAt(nowNs); ++lastTick_)
      playback_->tick();
  }

 private:
  Playback* playback_;
  std::int64_t lastTick_ = 0;
};

void readCue(benchmark::State& state) {
  for (auto _ : state) {
    MusicSettings settings{255, 64};
    MusicStringReader reader(cueScaleUp, settings);
    int notes = 0;
    while (reader.next())
      ++notes;
    benchmark::DoNotOptimize(notes);
  }
}
BENCHMARK(readCue);

void readAndQueueCue(benchmark::State& state) {
  ToneQueue queue;
  Playback playback(queue);
  services::NullHost host;
  services::EmulatedClock clock(host);
  MusicPlayer music(queue, playback, clock);
  music.playMusic("T255L64MB");
  for (auto _ : state) {
    music.playMusic(cueScaleUp);
    state.PauseTiming();
    queue.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(readAndQueueCue);

// A foreground cue with its 204 ticks of waiting run by the host in between.
void playCueWithItsWait(benchmark::State& state) {
  ToneQueue queue;
  Playback playback(queue);
  TickingHost host(playback);
  services::EmulatedClock clock(host);
  MusicPlayer music(queue, playback, clock);
  music.playMusic(cueTempo);
  for (auto _ : state) {
    music.playMusic(cueScaleUp);
    music.playMusic(cueScaleDown);
  }
}
BENCHMARK(playCueWithItsWait);

// One second of six-tick notes, as in the alarm.
std::vector<TimedSegment> oneSecondOfNotes() {
  std::vector<TimedSegment> log;
  const std::uint16_t pitches[] = {220, 247, 131, 147, 165, 175, 196, 3951, 7902};
  for (std::int64_t tick = 1; tick < 583; tick += 6) {
    log.push_back({tick, {ToneSegment::Kind::note, 6, pitches[log.size() % std::size(pitches)]}});
  }
  return log;
}

void renderOneSecondFromTheLog(benchmark::State& state) {
  const auto log = oneSecondOfNotes();
  for (auto _ : state)
    benchmark::DoNotOptimize(renderTimedSegments(log, kSampleRateHz));
}
BENCHMARK(renderOneSecondFromTheLog)->Unit(benchmark::kMicrosecond);

// The window's audio callback: the segments the game thread took, streamed 512 samples at a time.
void streamOneSecond(benchmark::State& state) {
  constexpr std::size_t kBufferSamples = 512;
  const auto log = oneSecondOfNotes();
  std::vector<std::int16_t> buffer(kBufferSamples);
  for (auto _ : state) {
    state.PauseTiming();
    host::common::SegmentQueue queue;
    SegmentRenderer renderer;
    state.ResumeTiming();
    std::size_t next = 0;
    for (std::int64_t done = 0; done < kSampleRateHz; done += kBufferSamples) {
      // Keep the queue fed as the game thread would.
      while (next < log.size() && queue.push(log[next]))
        ++next;
      renderer.render(buffer, queue);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
}
BENCHMARK(streamOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
