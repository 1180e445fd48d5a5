// Input quoted in messages: shown byte for byte, but never as a command to the terminal.
#include "host/common/quoted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, EscapesWhatATerminalWouldObeyAndKeepsTheRest) {
  const std::pair<std::string, std::string> table[] = {
      {"plain words 1.5:space", "plain words 1.5:space"},
      {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},  // clear, set the title, bell
      {std::string("a\0b", 3), "a\\0b"},
      {"cr\rlf\ntab\t", "cr\\rlf\\ntab\\t"},
      {"del\x7f", "del\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},  // the C1 CSI, as UTF-8
      {"\x9b"
       "31m",
       "\\x9b31m"},  // and as the lone byte
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80"},
      {"\xc3\xa0\xc2\xa0", "\xc3\xa0\xc2\xa0"},      // U+00A0, just past the C1 controls
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"cut \xe2\x82", "cut \\xe2\\x82"},            // a sequence cut short at the end
  };
  for (const auto& [input, shown] : table) {
    EXPECT_EQ(host::common::printable(input), shown) << shown;
  }
  EXPECT_EQ(host::common::quoted("\x1b[2J"), "'\\x1b[2J'");
}

}  // namespace
