// Browser key events as the PC keyboard's byte stream: KeyboardEvent.code names the key's
// position, as a set-1 scan code does, and KeyboardEvent.key the character the player's own
// layout gives it. No Emscripten here, so that the table is tested natively.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/common/key_event.h"
#include "services/pc_keys.h"

namespace host::web {

// KeyboardEvent's modifier flags, as the page passes them. Caps Lock needs none: the browser has
// applied it to KeyboardEvent.key.
namespace modifier {
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kCtrl = 2;
inline constexpr unsigned kAlt = 4;
}  // namespace modifier

// The PC key at the position `code` names; none for keys the PC keyboard lacks.
services::PcKey pcKeyOfCode(std::string_view code);

// What the keyboard sends for one keydown (an auto-repeat too) or keyup. No bytes for keys the
// PC keyboard lacks.
common::KeyBytes keyBytesFor(std::string_view code, std::string_view key, unsigned modifiers,
                             bool pressed);

// The keys the page sends when it is hidden and shown again: Pause, and a key that ends the
// pause unseen and that the game would never see were it not paused (it has no buffer entry).
common::KeyBytes pauseKey();
common::KeyBytes resumeKeyDown();
common::KeyBytes resumeKeyUp();

}  // namespace host::web
