/*
 * Checks how browser keyboard events turn into the bytes a PC keyboard would send, and what those
 * bytes do to the emulated keyboard. A table of events goes through keyBytesFor, which is compared
 * on both its bytes and its character. The letter and digit positions then go through pcKeyOfCode,
 * where no two may share a make code. Last, the pause and resume keys are delivered to a
 * services::Keyboard, and the outcome is read back through paused() and readKey(). Each test
 * builds its own objects, so their order does not matter.
 */
#include "host/web/browser_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "services/keyboard.h"

namespace host::web {
namespace {

// One row of the table: the event's four inputs, then the two results expected of it. Empty
// `bytes` means that the event must send nothing.
struct KeyCase {
  const char* what;
  const char* code;
  const char* key;
  unsigned modifiers;
  bool pressed;
  std::vector<std::uint8_t> bytes;
  // No value and a value of 0 are different expectations and do not compare equal: ArrowUp must
  // give 0, while Numpad8, with the same byte 0x48, must give none.
  std::optional<std::uint8_t> character;
};

// Copies the view into a vector so that it compares by value with a row's `bytes` and a failure
// prints both sequences.
std::vector<std::uint8_t> bytesOf(const common::KeyBytes& key) {
  return {key.view().begin(), key.view().end()};
}

TEST(BrowserKeys, KeyboardEventsBecomeSetOneBytesWithTheLayoutsCharacter) {
  using namespace modifier;
  // A release is the make code with its top bit set, and an E0h prefix stays as it is: F1 goes
  // from 0x3B to 0xBB, grey Delete from E0 53 to E0 D3. Released rows expect no character.
  const std::vector<KeyCase> cases = {
      {"F1 fires", "F1", "F1", 0, true, {0x3B}, std::nullopt},
      {"F1 released", "F1", "F1", 0, false, {0xBB}, std::nullopt},
      {"F12 lies apart from F1-F10", "F12", "F12", 0, true, {0x58}, std::nullopt},
      {"the arrow block is the keypad's, no prefix", "ArrowUp", "ArrowUp", 0, true, {0x48}, 0},
      {"left arrow", "ArrowLeft", "ArrowLeft", 0, true, {0x4B}, 0},
      {"right arrow released", "ArrowRight", "ArrowRight", 0, false, {0xCD}, std::nullopt},
      {"down arrow", "ArrowDown", "ArrowDown", kShift, true, {0x50}, 0},
      {"keypad 8 is Up, character from the US layout",
       "Numpad8",
       "8",
       0,
       true,
       {0x48},
       std::nullopt},
      {"space", "Space", " ", 0, true, {0x39}, ' '},
      {"Q on QWERTY", "KeyQ", "q", 0, true, {0x10}, 'q'},
      {"Shift+Y", "KeyY", "Y", kShift, true, {0x15}, 'Y'},
      {"Caps Lock applied by the browser", "KeyN", "N", 0, true, {0x31}, 'N'},
      {"the Z position types y on a German layout", "KeyZ", "y", 0, true, {0x2C}, 'y'},
      {"the A position types q on AZERTY", "KeyA", "q", 0, true, {0x1E}, 'q'},
      {"Ctrl+C", "KeyC", "c", kCtrl, true, {0x2E}, 0x03},
      {"Alt+letter: the machine decides", "KeyX", "x", kAlt, true, {0x2D}, std::nullopt},
      {"digit", "Digit7", "7", 0, true, {0x08}, '7'},
      {"shifted digit: the machine decides", "Digit1", "!", kShift, true, {0x02}, std::nullopt},
      {"Enter", "Enter", "Enter", 0, true, {0x1C}, 0x0D},
      {"keypad Enter behind E0h", "NumpadEnter", "Enter", 0, true, {0xE0, 0x1C}, 0x0D},
      {"Escape", "Escape", "Escape", 0, true, {0x01}, 0x1B},
      {"Backspace", "Backspace", "Backspace", 0, true, {0x0E}, 0x08},
      {"Tab", "Tab", "Tab", 0, true, {0x0F}, 0x09},
      {"Shift+Tab: the machine decides", "Tab", "Tab", kShift, true, {0x0F}, std::nullopt},
      {"grey Home behind E0h", "Home", "Home", 0, true, {0xE0, 0x47}, std::nullopt},
      {"grey Delete released", "Delete", "Delete", 0, false, {0xE0, 0xD3}, std::nullopt},
      {"right Ctrl", "ControlRight", "Control", kCtrl, true, {0xE0, 0x1D}, std::nullopt},
      {"left Shift", "ShiftLeft", "Shift", kShift, true, {0x2A}, std::nullopt},
      {"Pause sends make and break at once",
       "Pause",
       "Pause",
       0,
       true,
       {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5},
       std::nullopt},
      {"Pause sends nothing on release", "Pause", "Pause", 0, false, {}, std::nullopt},
      {"Ctrl+Pause is Break",
       "Pause",
       "Cancel",
       kCtrl,
       true,
       {0xE0, 0x46, 0xE0, 0xC6},
       std::nullopt},
      {"a key the PC lacks", "AudioVolumeUp", "AudioVolumeUp", 0, true, {}, std::nullopt},
      {"no F13", "F13", "F13", 0, true, {}, std::nullopt},
      {"no F0", "F0", "F0", 0, true, {}, std::nullopt},
      {"not a letter's code", "KeyAB", "a", 0, true, {}, std::nullopt},
  };
  // The checks do not stop the test, so one run reports every row that fails, named by `what`.
  for (const KeyCase& c : cases) {
    const common::KeyBytes key = keyBytesFor(c.code, c.key, c.modifiers, c.pressed);
    EXPECT_EQ(bytesOf(key), c.bytes) << c.what;
    EXPECT_EQ(key.character, c.character) << c.what;
  }
}

TEST(BrowserKeys, EveryLetterAndDigitPositionHasItsOwnCode) {
  std::vector<std::uint8_t> seen;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const services::PcKey key = pcKeyOfCode(std::string("Key") + c);
    EXPECT_EQ(key, services::pc_key::letter(c)) << c;
    seen.push_back(key.make);
  }
  for (int d = 0; d <= 9; ++d) {
    const services::PcKey key = pcKeyOfCode("Digit" + std::to_string(d));
    EXPECT_EQ(key, services::pc_key::digit(d)) << d;
    seen.push_back(key.make);
  }
  // adjacent_find compares neighbours only, so equal codes must first be sorted next to each
  // other.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// The keys a hidden page sends: Pause holds the game; the key sent when the page shows again ends
// the pause unseen, and would leave nothing for the game to read were the game not paused.
TEST(BrowserKeys, HidingAndShowingThePagePausesAndResumesUnseen) {
  services::NullHost host;
  services::EmulatedClock clock{host};
  services::Keyboard keyboard{clock};
  const auto deliver = [&](const common::KeyBytes& key) {
    common::deliverKey(keyboard, key.view(), key.character);
  };
  deliver(pauseKey());
  EXPECT_TRUE(keyboard.paused());
  deliver(resumeKeyDown());
  deliver(resumeKeyUp());
  EXPECT_FALSE(keyboard.paused());
  EXPECT_EQ(keyboard.readKey(), "");
  // The first pair met a paused game, which could itself have swallowed the key. This pair meets a
  // running one, so it shows that the key gives no input of its own.
  deliver(resumeKeyDown());
  deliver(resumeKeyUp());
  EXPECT_EQ(keyboard.readKey(), "");
}

}  // namespace
}  // namespace host::web
