// Key presses for runs of whole games: the keys a player of this game strikes, named as in the
// runner's key script, and the scan-code bytes that the script gives each of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/headless/key_script.h"

namespace invariants {

// The arrow keys that move the cursor; with F1 the game's own keys. The others only answer
// waits or get read and forgotten during play.
inline constexpr std::array<std::string_view, 4> kArrowKeys = {"up", "down", "left", "right"};
inline constexpr std::array<std::string_view, 24> kOtherKeys = {
    "y",         "Y",          "n", "N", "space", "enter", "esc",     "x",
    "a",         "z",          "7", "0", "f2",    "f10",   "grey-up", "grey-down",
    "grey-left", "grey-right", "p", "m", "T",     "Z",     "pause",   "y"};

// The bytes of one press of `key`, as the key script gives them.
inline std::vector<std::uint8_t> pressBytes(std::string_view key) {
  const auto parsed = host::headless::parseKeyScript("0:" + std::string(key));
  const auto* events = std::get_if<std::vector<host::common::KeyEvent>>(&parsed);
  if (events == nullptr || events->size() != 1) return {};
  return {events->front().bytes.begin(), events->front().bytes.end()};
}

}  // namespace invariants
