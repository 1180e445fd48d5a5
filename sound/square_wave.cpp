// STUB
#include "sound/square_wave.h"

namespace sound {
void SquareWave::render(std::span<std::int16_t> out, int) {
  for (auto& s : out) s = 0;
}
}  // namespace sound
