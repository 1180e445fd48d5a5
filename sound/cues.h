// The six music strings the game plays, in one place.
#pragma once

#include <string_view>

namespace sound {

// Tempo 255 and sixty-fourth notes for everything after it; sounds nothing.
inline constexpr std::string_view cueTempo = "T255L64";
// The alarm before play: up, then down, three times over.
inline constexpr std::string_view cueScaleUp = "O1ABCDEFGO2ABCDEFGO3ABCDEFGO4ABCDEFGO5ABCDEFG";
inline constexpr std::string_view cueScaleDown = "O5GFEDCBAO4GFEDCBAO3GFEDCBAO2GFEDCBAO1GFEDCBA";
// Every shot while its beams stand, twice more after a hit, and before each explosion.
inline constexpr std::string_view cueSweep = "O5gfedcbaO4O3gfedcbaO2gfedcbaO1gfedcba";
// Once per explosion ring.
inline constexpr std::string_view cueImpactTick = "O1gfedc";
// A hit; it names no octave and plays in the one the shot's sweep left (octave 1).
inline constexpr std::string_view cueIntercept = "cegfefdecegfefdecegfefdec";

}  // namespace sound
