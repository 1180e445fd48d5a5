// STUB
#include "sound/playback.h"

namespace sound {
void Playback::start() {}
void Playback::requestStop() {}
bool Playback::stopPending() const { return false; }
std::optional<ToneSegment> Playback::tick() { return std::nullopt; }
bool Playback::playing() const { return false; }
std::uint16_t Playback::frequencyHz() const { return 0; }
std::uint16_t Playback::ticksLeft() const { return 0; }
}  // namespace sound
