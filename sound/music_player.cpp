// STUB
#include "sound/music_player.h"

namespace sound {
void MusicPlayer::playMusic(std::string_view) {}
void MusicPlayer::reset() {}
}  // namespace sound
