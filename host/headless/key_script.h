// The runner's key script: presses at emulated times, "T:KEY" words separated by white space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/common/error.h"
#include "host/common/key_event.h"

namespace host::headless {

using KeyScriptError = common::Error;  // names the word at fault

// A press is the key's make code and then its break code, at the same instant.
// KEY: a-z, A-Z (with Shift), 0-9, space, enter, esc, f1-f10, up, down, left, right (keypad),
// grey-up, grey-down, grey-left, grey-right (E0h-prefixed), pause. Times never decrease and never
// pass common::kMaxRunNs.
std::variant<std::vector<common::KeyEvent>, KeyScriptError> parseKeyScript(std::string_view script);

}  // namespace host::headless
