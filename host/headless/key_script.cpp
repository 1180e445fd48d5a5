// Reads the runner's key script into the scan-code bytes of each press, at its emulated time.
#include "host/headless/key_script.h"

#include <array>
#include <cctype>
#include <optional>

#include "host/common/decimal_seconds.h"
#include "host/common/quoted.h"
#include "host/common/run_end.h"
#include "services/pc_keys.h"

namespace host::headless {

namespace {

using services::PcKey;
namespace pc_key = services::pc_key;

// Parses a key script in one pass: parseKeyScript cuts out a word, splits it at the colon, and
// turns the left part into nanoseconds and the right part into scan codes through pressBytes.
// pressBytes chooses between single characters, pause and the name table, and pressOf puts make
// and break together. The first bad word ends the parse with an error that quotes it, and the
// events read so far are dropped.
struct NamedKey {
  std::string_view name;
  PcKey key;
};

// The size must match the rows: a larger one would leave entries with an empty name, which the
// empty KEY of "1:" would match.
constexpr std::array<NamedKey, 21> kNamedKeys = {{
    {"space", pc_key::kSpace},          {"enter", pc_key::kEnter},
    {"esc", pc_key::kEscape},           {"f1", pc_key::functionKey(1)},
    {"f2", pc_key::functionKey(2)},     {"f3", pc_key::functionKey(3)},
    {"f4", pc_key::functionKey(4)},     {"f5", pc_key::functionKey(5)},
    {"f6", pc_key::functionKey(6)},     {"f7", pc_key::functionKey(7)},
    {"f8", pc_key::functionKey(8)},     {"f9", pc_key::functionKey(9)},
    {"f10", pc_key::functionKey(10)},   {"up", pc_key::kKeypadUp},
    {"down", pc_key::kKeypadDown},      {"left", pc_key::kKeypadLeft},
    {"right", pc_key::kKeypadRight},    {"grey-up", pc_key::kGreyUp},
    {"grey-down", pc_key::kGreyDown},   {"grey-left", pc_key::kGreyLeft},
    {"grey-right", pc_key::kGreyRight},
}};

void appendStroke(common::ScanBytes& out, PcKey key, bool down) {
  const services::KeyCodeBytes stroke = services::keyBytes(key, down);
  for (std::size_t i = 0; i < stroke.count; ++i)
    out.push_back(stroke.bytes[i]);
}

// A press: the key's make and then its break, inside Shift's for a capital letter.
common::ScanBytes pressOf(PcKey key, bool shifted = false) {
  common::ScanBytes out;
  if (shifted) appendStroke(out, pc_key::kLeftShift, true);
  appendStroke(out, key, true);
  appendStroke(out, key, false);
  if (shifted) appendStroke(out, pc_key::kLeftShift, false);
  return out;
}

std::optional<common::ScanBytes> pressBytes(std::string_view key) {
  // Single characters are settled here, so a lone '?' is refused without a look at the table.
  if (key.size() == 1) {
    const char c = key.front();
    if (c >= 'a' && c <= 'z') return pressOf(pc_key::letter(c));
    if (c >= 'A' && c <= 'Z') return pressOf(pc_key::letter(c), true);
    if (c >= '0' && c <= '9') return pressOf(pc_key::digit(c - '0'));
    return std::nullopt;
  }
  // A PC keyboard sends Pause as one fixed sequence with nothing on release, so it does not go
  // through pressOf.
  if (key == "pause") {
    return common::ScanBytes(services::kPauseBytes);
  }
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == key) return pressOf(named.key);
  }
  return std::nullopt;
}

// The cast matters: std::isspace is undefined for negative values, which a plain char above 127
// can be.
bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::variant<std::vector<common::KeyEvent>, KeyScriptError> parseKeyScript(
    std::string_view script) {
  std::vector<common::KeyEvent> events;
  std::size_t at = 0;
  while (true) {
    while (at < script.size() && isSpace(script[at]))
      ++at;
    // An empty or blank script ends here at once and gives an empty list, not an error.
    if (at == script.size()) break;
    std::size_t end = at;
    while (end < script.size() && !isSpace(script[end]))
      ++end;
    const std::string_view word = script.substr(at, end - at);
    at = end;

    // The first colon splits, so "1:a:b" has the key text "a:b" and fails as a bad key.
    const auto colon = word.find(':');
    if (colon == std::string_view::npos) {
      return KeyScriptError{"no ':' in " + common::quoted(word) + " (want TIME:KEY)"};
    }
    const std::string_view timeText = word.substr(0, colon);
    const std::string_view keyText = word.substr(colon + 1);
    const auto atNs = common::parseDecimalSeconds(timeText);
    if (!atNs)
      return KeyScriptError{"bad time " + common::quoted(timeText) + " in " + common::quoted(word)};
    if (*atNs > common::kMaxRunNs) {
      return KeyScriptError{"time " + common::quoted(timeText) + " in " + common::quoted(word) +
                            " lies past the longest run, " + std::string(common::kMaxRunText)};
    }
    const auto bytes = pressBytes(keyText);
    if (!bytes)
      return KeyScriptError{"bad key " + common::quoted(keyText) + " in " + common::quoted(word)};
    // Equal times are allowed: "1:a 1:b" gives two events at one second, in the order of the
    // script.
    if (!events.empty() && *atNs < events.back().atNs) {
      return KeyScriptError{"time goes back at " + common::quoted(word)};
    }
    events.emplace_back(*atNs, *bytes);
  }
  return events;
}

}  // namespace host::headless
