// The runner's key script: presses at emulated times, "T:KEY" words separated by white space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "services/emulated_time.h"

namespace host::headless {

// Scan-code bytes that the keyboard delivers at one emulated instant.
struct ScriptedKeyEvent {
  ScriptedKeyEvent() = default;
  ScriptedKeyEvent(services::EmulatedNs at, std::vector<std::uint8_t> keyBytes,
                   std::optional<std::uint8_t> keyCharacter = std::nullopt)
      : atNs(at), bytes(std::move(keyBytes)), character(keyCharacter) {}

  services::EmulatedNs atNs = 0;
  std::vector<std::uint8_t> bytes;
  // Goes with the last byte, a key-down: the keyboard-buffer character that a host's own layout
  // gave it (a recorded window session). None lets the machine's US layout decide.
  std::optional<std::uint8_t> character;
  friend bool operator==(const ScriptedKeyEvent&, const ScriptedKeyEvent&) = default;
};

struct KeyScriptError {
  std::string message;  // names the word at fault
};

// A press is the key's make code and then its break code, at the same instant.
// KEY: a-z, A-Z (with Shift), 0-9, space, enter, esc, f1-f10, up, down, left, right (keypad),
// grey-up, grey-down, grey-left, grey-right (E0h-prefixed), pause. Times never decrease.
std::variant<std::vector<ScriptedKeyEvent>, KeyScriptError> parseKeyScript(std::string_view script);

}  // namespace host::headless
