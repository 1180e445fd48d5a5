// The music player's settings, kept from one string to the next.
#pragma once

#include <cstdint>

namespace sound {

struct MusicSettings {
  enum class Articulation : std::uint8_t { normal, legato, staccato };
  enum class Mode : std::uint8_t { foreground, background };
  std::uint8_t tempo = 120;        // quarter notes per minute, 32-255
  std::uint8_t defaultLength = 4;  // 1 whole ... 64 sixty-fourth
  std::uint8_t octave = 4;         // 0-6
  Articulation articulation = Articulation::normal;
  Mode mode = Mode::foreground;
  friend constexpr bool operator==(const MusicSettings&, const MusicSettings&) = default;
};

}  // namespace sound
