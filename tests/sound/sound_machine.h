// A small machine for the sound tests: an emulated clock whose host runs a playback tick at every
// tick boundary that time passes, logging what each tick took, and a music player on top.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "services/emulated_clock.h"
#include "services/emulated_time.h"
#include "services/machine_host.h"
#include "sound/music_player.h"
#include "sound/playback.h"
#include "sound/timed_segment.h"
#include "sound/tone_queue.h"

namespace sound::testkit {

class TickingHost final : public services::MachineHost {
 public:
  explicit TickingHost(Playback& playback) : playback_(&playback) {}

  void timeAdvanced(services::EmulatedNs nowNs) override {
    for (std::int64_t tick = lastTick + 1; tick <= services::lastTickAt(nowNs); ++tick) {
      if (const auto taken = playback_->tick()) log.push_back({tick, *taken});
      lastTick = tick;
    }
  }

  std::int64_t lastTick = 0;  // tick 0 starts with the program, before anything is queued
  std::vector<TimedSegment> log;

 private:
  Playback* playback_;
};

struct SoundMachine {
  // Plays one string and gives the number of ticks that the call held its caller.
  std::int64_t play(std::string_view musicString) {
    const std::int64_t before = host.lastTick;
    music.playMusic(musicString);
    return host.lastTick - before;
  }
  void runTicks(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
      clock.advanceToNextTick();
  }
  void runUntilIdle() {
    while (playback.playing() || queue.size() > 0)
      clock.advanceToNextTick();
  }
  // The segments that sounded (notes, not rests or gaps).
  std::vector<TimedSegment> notes() const {
    std::vector<TimedSegment> sounded;
    for (const TimedSegment& entry : host.log) {
      if (entry.segment.kind == ToneSegment::Kind::note) sounded.push_back(entry);
    }
    return sounded;
  }
  std::vector<int> noteFrequencies() const {
    std::vector<int> frequencies;
    for (const TimedSegment& entry : notes())
      frequencies.push_back(entry.segment.frequencyHz);
    return frequencies;
  }
  // The tick after the last logged segment ends.
  std::int64_t soundEndTick() const {
    return host.log.empty() ? 0 : host.log.back().startTick + host.log.back().segment.ticks;
  }

  ToneQueue queue;
  Playback playback{queue};
  TickingHost host{playback};
  services::EmulatedClock clock{host};
  MusicPlayer music{queue, playback, clock};
};

}  // namespace sound::testkit
