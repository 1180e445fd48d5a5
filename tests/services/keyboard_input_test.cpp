// The key read: the keyboard buffer's entries as readKey gives them, the US layout, Ctrl+Break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/keyboard.h"
#include "tests/services/keyboard_test_keys.h"

namespace services {
namespace {

using namespace test_keys;

// The NUL is stored as a character of its own, so the result has two characters: nulAnd(0x3B) is a
// NUL followed by ";". A plain literal passed as a C string would end at the NUL and be empty.
std::string nulAnd(char scanCode) {
  return std::string{'\0', scanCode};
}

// Each member is built from the one above it, so the order of declaration matters: the host must
// outlive the clock, and the clock the keyboard.
class KeyRead : public testing::Test {
 protected:
  NullHost host;
  EmulatedClock clock{host};
  Keyboard keyboard{clock};
};

TEST_F(KeyRead, IsEmptyWhenNoKeyWaits) {
  EXPECT_EQ(keyboard.readKey(), "");
}

struct TypedCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string expected;  // "" when the stroke leaves nothing in the buffer
};

TEST_F(KeyRead, GivesTheUsLayoutCharacterOrTheScanCode) {
  // A byte with the high bit set is the release of the key below it: 1Eh is A going down, 9Eh the
  // same key coming up. In the row for grey Left, the E0h prefix must keep 4Bh a cursor key
  // although Num Lock is on. In the row for the held Caps Lock, a second toggle would give "a"
  // instead of "A".
  const TypedCase cases[] = {
      {"letter", {0x1E, 0x9E}, "a"},
      {"Shift letter", {0x2A, 0x1E, 0x9E, 0xAA}, "A"},
      {"letter after Shift released", {0x2A, 0xAA, 0x1E, 0x9E}, "a"},
      {"right Shift letter", {0x36, 0x10, 0x90, 0xB6}, "Q"},
      {"Caps Lock letter", {0x3A, 0xBA, 0x15, 0x95, 0x3A, 0xBA}, "Y"},
      {"Caps Lock Shift letter", {0x3A, 0xBA, 0x2A, 0x15, 0x95, 0xAA, 0x3A, 0xBA}, "y"},
      {"Caps Lock digit", {0x3A, 0xBA, 0x02, 0x82, 0x3A, 0xBA}, "1"},
      {"Caps Lock held and repeating toggles once", {0x3A, 0x3A, 0xBA, 0x1E}, "A"},
      {"Shift digit", {0x2A, 0x03, 0x83, 0xAA}, "@"},
      {"punctuation", {0x27, 0xA7}, ";"},
      {"Shift punctuation", {0x2A, 0x28, 0xA8, 0xAA}, "\""},
      {"space", {0x39, 0xB9}, " "},
      {"Enter", {0x1C, 0x9C}, "\r"},
      {"keypad Enter", {0xE0, 0x1C, 0xE0, 0x9C}, "\r"},
      {"Esc", {0x01, 0x81}, "\x1b"},
      {"Backspace", {0x0E, 0x8E}, "\b"},
      {"Tab", {0x0F, 0x8F}, "\t"},
      {"F1", {0x3B, 0xBB}, nulAnd(0x3B)},
      {"F10", {0x44, 0xC4}, nulAnd(0x44)},
      {"Shift F1", {0x2A, 0x3B, 0xBB, 0xAA}, nulAnd(0x54)},
      {"keypad Up", {0x48, 0xC8}, nulAnd(0x48)},
      {"keypad 8 with Num Lock", {0x45, 0xC5, 0x48, 0xC8}, "8"},
      {"grey Left with Num Lock",
       {0x45, 0xC5, 0xE0, 0x2A, 0xE0, 0x4B, 0xE0, 0xCB, 0xE0, 0xAA},
       nulAnd(0x4B)},
      {"grey Down", {0xE0, 0x50, 0xE0, 0xD0}, nulAnd(0x50)},
      {"Ctrl letter", {0x1D, 0x1E, 0x9E, 0x9D}, "\x01"},
      {"Alt letter", {0x38, 0x10, 0x90, 0xB8}, nulAnd(0x10)},
      {"Shift alone", {0x2A, 0xAA}, ""},
      {"Ctrl and Alt alone", {0x1D, 0x38, 0xB8, 0x9D}, ""},
      {"Caps Lock alone", {0x3A, 0xBA}, ""},
      {"Num Lock alone", {0x45, 0xC5}, ""},
      {"key-up alone", {0x9E}, ""},
  };
  for (const TypedCase& c : cases) {
    // Shift and lock states live in the keyboard, and rows such as "Num Lock alone" leave one
    // switched on, so a shared keyboard would let one row change the next.
    Keyboard fresh{clock};
    for (std::uint8_t b : c.bytes)
      fresh.recordScanByte(b);
    EXPECT_EQ(fresh.readKey(), c.expected) << c.name;
    // A second read shows that releases and modifier keys added no entry of their own.
    EXPECT_EQ(fresh.readKey(), "") << c.name << ": one entry only";
  }
}

TEST_F(KeyRead, AutoRepeatGivesAKeyForEachKeyDown) {
  // Three key-downs and a single release: the entries come from the downs.
  bytes(keyboard, {kA, kA, kA, kA | 0x80});
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(keyboard.readKey(), "a");
  EXPECT_EQ(keyboard.readKey(), "");
}

TEST_F(KeyRead, TheHostsCharacterTakesThePlaceOfTheUsLayout) {
  press(keyboard, kZ, 'y');  // the key that is Z in the US is Y on a German keyboard
  // The character belongs to one press only. Without it the same key falls back to the US layout
  // and gives "z".
  press(keyboard, kZ);
  down(keyboard, kLeftShift);
  press(keyboard, kZ, 'Y');
  up(keyboard, kLeftShift);
  EXPECT_EQ(keyboard.readKey(), "y");
  EXPECT_EQ(keyboard.readKey(), "z");
  EXPECT_EQ(keyboard.readKey(), "Y");
}

TEST_F(KeyRead, KeysComeOldestFirstAndTheSixteenthIsDropped) {
  const std::uint8_t letters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23,
                                  0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19};  // a-p
  // Nothing is read in between, so 15 letters fill the buffer and the sixteenth, p, finds no room.
  // The newest key is lost, not the oldest.
  for (std::uint8_t code : letters)
    press(keyboard, code);
  for (char c : std::string("abcdefghijklmno"))
    EXPECT_EQ(keyboard.readKey(), std::string(1, c));
  EXPECT_EQ(keyboard.readKey(), "");

  // The ring wraps: the buffer takes keys again once read.
  for (int i = 0; i < 20; ++i) {
    // Twenty rounds are more than the buffer's 15 entries, so the positions have to be used again.
    press(keyboard, kQ);
    ASSERT_EQ(keyboard.readKey(), "q") << i;
  }
}

TEST_F(KeyRead, CtrlBreakLeavesNothingToRead) {
  press(keyboard, kA);
  down(keyboard, kCtrl);
  // With Ctrl held, E0h 46h is Break. It must neither add an entry nor clear the "a" already
  // waiting.
  bytes(keyboard, {0xE0, 0x46, 0xE0, 0xC6});
  up(keyboard, kCtrl);
  press(keyboard, kB);
  keyboard.pollEvents();
  EXPECT_FALSE(keyboard.paused());
  EXPECT_EQ(keyboard.readKey(), "a");
  EXPECT_EQ(keyboard.readKey(), "b");
  EXPECT_EQ(keyboard.readKey(), "");

  // This time the read follows directly, with no poll in between that could have removed an entry.
  down(keyboard, kCtrl);
  bytes(keyboard, {0xE0, 0x46, 0xE0, 0xC6});
  EXPECT_EQ(keyboard.readKey(), "");
}

}  // namespace
}  // namespace services
