// The key script: words to scan-code bytes at nanosecond-exact times, and errors that name the
// word.
#include "host/headless/key_script.h"

#include <gtest/gtest.h>

#include "host/common/decimal_seconds.h"

namespace host::headless {
namespace {

using namespace host::common;

using Bytes = std::vector<std::uint8_t>;

// A script that fails to parse marks the test as failed but does not stop it. The empty list
// returned then trips the callers' size checks before they index into it.
std::vector<host::common::KeyEvent> parsed(std::string_view script) {
  auto result = parseKeyScript(script);
  if (auto* error = std::get_if<KeyScriptError>(&result)) {
    ADD_FAILURE() << "'" << script << "': " << error->message;
    return {};
  }
  return std::get<std::vector<host::common::KeyEvent>>(result);
}

struct GoodKey {
  std::string_view word;
  Bytes bytes;
};

TEST(KeyScript, EachKeyIsItsMakeCodeThenItsBreakCode) {
  // A break code is the make code with its top bit set: 0x1E for a becomes 0x9E. The grey arrows
  // carry the 0xE0 prefix before both halves, a capital is wrapped in Shift's 0x2A and 0xAA, and
  // pause sends its whole sequence as one press.
  const GoodKey table[] = {
      {"0:a", {0x1E, 0x9E}},
      {"0:q", {0x10, 0x90}},
      {"0:y", {0x15, 0x95}},
      {"0:n", {0x31, 0xB1}},
      {"0:z", {0x2C, 0xAC}},
      {"0:Q", {0x2A, 0x10, 0x90, 0xAA}},  // Left Shift around the letter
      {"0:Y", {0x2A, 0x15, 0x95, 0xAA}},
      {"0:1", {0x02, 0x82}},
      {"0:9", {0x0A, 0x8A}},
      {"0:0", {0x0B, 0x8B}},
      {"0:space", {0x39, 0xB9}},
      {"0:enter", {0x1C, 0x9C}},
      {"0:esc", {0x01, 0x81}},
      {"0:f1", {0x3B, 0xBB}},
      {"0:f10", {0x44, 0xC4}},
      {"0:up", {0x48, 0xC8}},
      {"0:down", {0x50, 0xD0}},
      {"0:left", {0x4B, 0xCB}},
      {"0:right", {0x4D, 0xCD}},
      {"0:grey-up", {0xE0, 0x48, 0xE0, 0xC8}},
      {"0:grey-down", {0xE0, 0x50, 0xE0, 0xD0}},
      {"0:grey-left", {0xE0, 0x4B, 0xE0, 0xCB}},
      {"0:grey-right", {0xE0, 0x4D, 0xE0, 0xCD}},
      {"0:pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
  };
  for (const GoodKey& key : table) {
    const auto events = parsed(key.word);
    ASSERT_EQ(events.size(), 1u) << key.word;
    EXPECT_EQ(events[0].bytes, key.bytes) << key.word;
  }
}

TEST(KeyScript, TimesAreSecondsReadToTheNanosecond) {
  // Spaces, tabs and newlines all part words, also at either end. One nanosecond more than a
  // second must survive, and 2.1 must give the same 2'100'000'000 when written with twelve
  // decimals.
  const auto events = parsed("  0:a 0.25:b\t1:c\n1.000000001:d 1.5:e 2.1:f 2.100000000000:g 10:h ");
  std::vector<services::EmulatedNs> times;
  for (const auto& e : events)
    times.push_back(e.atNs);
  EXPECT_EQ(times, (std::vector<services::EmulatedNs>{0, 250'000'000, 1'000'000'000, 1'000'000'001,
                                                      1'500'000'000, 2'100'000'000, 2'100'000'000,
                                                      10'000'000'000}));
}

TEST(KeyScript, EqualTimesKeepTheirOrderAndAnEmptyScriptHasNoPresses) {
  // Three spellings of one second: equal times are not a step back, so all three are kept, a still
  // first and c (0x2E) still last.
  const auto events = parsed("1:a 1.0:b 1.00:c");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].bytes.front(), 0x1E);
  EXPECT_EQ(events[2].bytes.front(), 0x2E);
  EXPECT_TRUE(parsed(" \n\t").empty());
}

TEST(KeyScript, ErrorsNameTheWordAtFault) {
  // A word is split at its first colon, so '1:a:b' has the key 'a:b'. Named keys are matched by
  // case: 'f1' is a key and 'F1' is not.
  const std::pair<std::string_view, std::string_view> table[] = {
      {"1.0:nokey", "bad key 'nokey' in '1.0:nokey'"},
      {"2.0:a 1.0:b", "time goes back at '1.0:b'"},
      {"1:a x:b", "bad time 'x' in 'x:b'"},
      {"-1:a", "bad time '-1' in '-1:a'"},
      {"1.:a", "bad time '1.' in '1.:a'"},
      {".5:a", "bad time '.5' in '.5:a'"},
      {"0.5e3:a", "bad time '0.5e3' in '0.5e3:a'"},
      {"1:", "bad key '' in '1:'"},
      {"1:F1", "bad key 'F1' in '1:F1'"},
      {"1:a:b", "bad key 'a:b' in '1:a:b'"},
      {"1:!", "bad key '!' in '1:!'"},
      {"1:a space", "no ':' in 'space'"},
  };
  for (const auto& [script, message] : table) {
    auto result = parseKeyScript(script);
    ASSERT_TRUE(std::holds_alternative<KeyScriptError>(result)) << script;
    // Only the start of the message is compared, so the parser may add more after it. A message
    // that is too short still fails, as substr then returns just what there is.
    EXPECT_EQ(std::get<KeyScriptError>(result).message.substr(0, message.size()), message);
  }
}

}  // namespace
}  // namespace host::headless
