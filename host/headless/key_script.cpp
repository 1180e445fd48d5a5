// Reads the runner's key script into the scan-code bytes of each press, at its emulated time.
//
// Scan codes are those of scan code set 1, which the PC keyboard controller hands to the machine:
// a key-down sends its code, the key-up the same code with bit 7 set.
#include "host/headless/key_script.h"

#include <array>
#include <cctype>
#include <optional>

#include "host/headless/decimal_seconds.h"
#include "host/headless/quoted.h"
#include "services/keyboard.h"

namespace host::headless {

namespace {

constexpr std::uint8_t kLeftShiftScan = 0x2A;

// Set-1 codes of the letters a-z, in alphabetical order.
constexpr std::array<std::uint8_t, 26> kLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a-m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n-z
};

// The digit row: 1-9 are 02h-0Ah, 0 is 0Bh.
constexpr std::uint8_t digitScan(char digit) {
  return digit == '0' ? std::uint8_t{0x0B} : static_cast<std::uint8_t>(0x01 + (digit - '0'));
}

constexpr std::uint8_t breakOf(std::uint8_t make) {
  return make | services::scan::kBreakBit;
}

struct NamedKey {
  std::string_view name;
  std::uint8_t make;
  bool extended;  // the separate cursor block, sent behind the E0h prefix
};

constexpr std::array<NamedKey, 21> kNamedKeys = {{
    {"space", 0x39, false},
    {"enter", 0x1C, false},
    {"esc", 0x01, false},
    {"f1", 0x3B, false},
    {"f2", 0x3C, false},
    {"f3", 0x3D, false},
    {"f4", 0x3E, false},
    {"f5", 0x3F, false},
    {"f6", 0x40, false},
    {"f7", 0x41, false},
    {"f8", 0x42, false},
    {"f9", 0x43, false},
    {"f10", 0x44, false},
    {"up", services::scan::kUp, false},
    {"down", services::scan::kDown, false},
    {"left", services::scan::kLeft, false},
    {"right", services::scan::kRight, false},
    {"grey-up", services::scan::kUp, true},
    {"grey-down", services::scan::kDown, true},
    {"grey-left", services::scan::kLeft, true},
    {"grey-right", services::scan::kRight, true},
}};

// Pause sends Ctrl+NumLock behind E1h, make and break together, and nothing on release.
constexpr std::array<std::uint8_t, 6> kPauseBytes = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};

std::optional<std::vector<std::uint8_t>> pressBytes(std::string_view key) {
  if (key.size() == 1) {
    const char c = key.front();
    if (c >= 'a' && c <= 'z') {
      const std::uint8_t make = kLetterScans[static_cast<std::size_t>(c - 'a')];
      return std::vector<std::uint8_t>{make, breakOf(make)};
    }
    if (c >= 'A' && c <= 'Z') {
      const std::uint8_t make = kLetterScans[static_cast<std::size_t>(c - 'A')];
      return std::vector<std::uint8_t>{kLeftShiftScan, make, breakOf(make),
                                       breakOf(kLeftShiftScan)};
    }
    if (c >= '0' && c <= '9') {
      const std::uint8_t make = digitScan(c);
      return std::vector<std::uint8_t>{make, breakOf(make)};
    }
    return std::nullopt;
  }
  if (key == "pause") return std::vector<std::uint8_t>(kPauseBytes.begin(), kPauseBytes.end());
  for (const NamedKey& named : kNamedKeys) {
    if (named.name != key) continue;
    if (named.extended) {
      constexpr std::uint8_t kPrefix = services::scan::kExtendedPrefix;
      return std::vector<std::uint8_t>{kPrefix, named.make, kPrefix, breakOf(named.make)};
    }
    return std::vector<std::uint8_t>{named.make, breakOf(named.make)};
  }
  return std::nullopt;
}

bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::variant<std::vector<ScriptedKeyEvent>, KeyScriptError> parseKeyScript(
    std::string_view script) {
  std::vector<ScriptedKeyEvent> events;
  std::size_t at = 0;
  while (true) {
    while (at < script.size() && isSpace(script[at]))
      ++at;
    if (at == script.size()) break;
    std::size_t end = at;
    while (end < script.size() && !isSpace(script[end]))
      ++end;
    const std::string_view word = script.substr(at, end - at);
    at = end;

    const auto colon = word.find(':');
    if (colon == std::string_view::npos) {
      return KeyScriptError{"no ':' in " + quoted(word) + " (want TIME:KEY)"};
    }
    const std::string_view timeText = word.substr(0, colon);
    const std::string_view keyText = word.substr(colon + 1);
    const auto atNs = parseDecimalSeconds(timeText);
    if (!atNs) return KeyScriptError{"bad time " + quoted(timeText) + " in " + quoted(word)};
    auto bytes = pressBytes(keyText);
    if (!bytes) return KeyScriptError{"bad key " + quoted(keyText) + " in " + quoted(word)};
    if (!events.empty() && *atNs < events.back().atNs) {
      return KeyScriptError{"time goes back at " + quoted(word)};
    }
    events.push_back(ScriptedKeyEvent{*atNs, std::move(*bytes)});
  }
  return events;
}

}  // namespace host::headless
