// Fuzzes playMusic with arbitrary music strings on a tiny host whose clock runs the playback
// ticks: every string either plays or stops the program with "Illegal function call", the tone
// queue never holds more than its 38 segments, the settings stay in their ranges, and the music
// always runs out.
//
// Input: music strings separated by newlines, played one after another on one player, as the game
// does. A line that starts with '!' is the restart of a new game instead (MusicPlayer::reset).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "services/emulated_clock.h"
#include "services/program_end.h"
#include "sound/music_player.h"
#include "sound/playback.h"
#include "sound/tone_queue.h"

namespace {

using fuzz::require;
using sound::ToneSegment;

// The pitches the notation can name: C of octave 0 up to B of octave 6.
constexpr int kLowestNoteHz = 65;
constexpr int kHighestNoteHz = 7902;
// More ticks than a full queue of the longest segments can hold.
constexpr std::int64_t kDrainLimitTicks =
    static_cast<std::int64_t>(sound::kToneQueueCapacity + 1) * 65'536;
// Long strings of long notes take millions of ticks; beyond this the input adds nothing new.
constexpr std::size_t kMaxInputBytes = 1024;

// Runs every playback tick that the emulated clock passes, checking the queue around each.
class TickingHost final : public services::MachineHost {
 public:
  void attach(sound::ToneQueue& queue, sound::Playback& playback) {
    queue_ = &queue;
    playback_ = &playback;
  }

  void timeAdvanced(services::EmulatedNs nowNs) override {
    for (const std::int64_t last = services::lastTickAt(nowNs); tick_ < last;) {
      ++tick_;
      require(queue_->size() <= sound::kToneQueueCapacity, "tone queue above 38 segments");
      if (const auto taken = playback_->tick()) checkSegment(*taken);
      require(queue_->notesWaiting() <= queue_->size(), "more notes waiting than segments");
    }
  }

  std::int64_t tick() const { return tick_; }

 private:
  static void checkSegment(const ToneSegment& segment) {
    require(segment.ticks >= 1, "segment of 0 ticks");
    if (segment.kind == ToneSegment::Kind::note) {
      require(segment.frequencyHz >= kLowestNoteHz && segment.frequencyHz <= kHighestNoteHz,
              "note outside the notation's pitches");
    }
  }

  sound::ToneQueue* queue_ = nullptr;
  sound::Playback* playback_ = nullptr;
  std::int64_t tick_ = 0;
};

void checkSettings(const sound::MusicSettings& settings) {
  require(settings.tempo >= 32, "tempo below 32");
  require(settings.defaultLength >= 1 && settings.defaultLength <= 64, "length outside 1-64");
  require(settings.octave <= 6, "octave above 6");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInputBytes) return 0;
  TickingHost host;
  services::EmulatedClock clock(host);
  sound::ToneQueue queue;
  sound::Playback playback(queue);
  sound::MusicPlayer player(queue, playback, clock);
  host.attach(queue, playback);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    while (true) {
      const std::size_t end = input.find('\n');
      const std::string_view line = input.substr(0, end);
      if (line.starts_with('!')) {
        player.reset();
        require(player.settings() == sound::MusicSettings{}, "reset left settings changed");
        require(queue.size() == 0 && !playback.playing(), "reset left music playing");
      } else {
        player.playMusic(line);
        checkSettings(player.settings());
      }
      if (end == std::string_view::npos) break;
      input.remove_prefix(end + 1);
    }
  } catch (const services::ProgramEnd& end) {
    require(end.exitCode != 0 && end.message == "Illegal function call",
            "a bad music string must stop with \"Illegal function call\"");
    return 0;
  }

  // Whatever was queued plays out and playback falls idle.
  const std::int64_t drainUntil = host.tick() + kDrainLimitTicks;
  while (playback.playing() || queue.size() > 0) {
    require(host.tick() < drainUntil, "the music never runs out");
    clock.advanceToNextTick();
  }
  return 0;
}
