// Input quoted in messages: shown byte for byte, but never as a command to the terminal.
#include "host/common/quoted.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// A command shown in a message is one that a shell runs with the same words.
TEST(ShellWord, QuotesAWordSoThatAShellReadsItBackByteForByte) {
  const std::pair<std::string, std::string> table[] = {
      {"/home/ann/unsent-1.replay", "/home/ann/unsent-1.replay"},
      {"two words", "'two words'"},
      {"it's", "'it'\\''s'"},
      {"", "''"},
      {"$HOME `id`", "'$HOME `id`'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},
      {"\x1b]0;owned\x07", "$'\\x1b]0;owned\\x07'"},
      {"back\\slash 'quote'\n", "$'back\\\\slash \\'quote\\'\\n'"},
      {"J\xf6rg", "$'J\\xf6rg'"},
  };
  for (const auto& [word, shown] : table)
    EXPECT_EQ(host::common::shellWord(word), shown) << word;
  // And bash reads each back as it was.
  for (const auto& [word, shown] : table) {
    // The $'...' form is bash's: the line goes to bash in single quotes, which sh takes too.
    const std::string command = "bash -c " + host::common::shellWord("printf %s " + shown);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string read;
    char buffer[256];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
      read.append(buffer, got);
    ::pclose(pipe);
    EXPECT_EQ(read, word) << shown;
  }
}

}  // namespace
