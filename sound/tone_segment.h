// One timed piece of sound as the music player queues it and playback takes it.
#pragma once

#include <cstdint>

namespace sound {

struct ToneSegment {
  // A note sounds; a rest is silent but counts as a note; a gap is the silent end of a note.
  enum class Kind : std::uint8_t { note, rest, gap };
  Kind kind = Kind::note;
  std::uint16_t ticks = 1;        // 1-65535 playback ticks
  std::uint16_t frequencyHz = 0;  // for a sounding note only
  friend constexpr bool operator==(const ToneSegment&, const ToneSegment&) = default;
};

}  // namespace sound
