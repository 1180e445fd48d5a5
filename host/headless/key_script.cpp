// STUB
#include "host/headless/key_script.h"

namespace host::headless {
std::variant<std::vector<ScriptedKeyEvent>, KeyScriptError> parseKeyScript(std::string_view) {
  return std::vector<ScriptedKeyEvent>{};
}
}  // namespace host::headless
