// Fuzzes the runner's key-script parser: any text gives either a list of presses or an error that
// names its fault, never a crash; the presses of a list never go back in time and each carries the
// bytes of a key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_check.h"
#include "host/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace host::headless;
  using namespace host::common;
  using fuzz::require;
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const auto parsed = parseKeyScript(script);

  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    require(!error->message.empty(), "an error without a message");
    return 0;
  }
  const auto& events = std::get<std::vector<host::common::KeyEvent>>(parsed);
  // Every press is a "T:KEY" word, so there are never more presses than colons.
  require(events.size() <= static_cast<std::size_t>(std::count(script.begin(), script.end(), ':')),
          "more presses than words");
  services::EmulatedNs previousNs = 0;
  for (const host::common::KeyEvent& event : events) {
    require(event.atNs >= previousNs, "a press earlier than the one before it (or negative)");
    require(!event.bytes.empty(), "a press without scan-code bytes");
    previousNs = event.atNs;
  }
  return 0;
}
