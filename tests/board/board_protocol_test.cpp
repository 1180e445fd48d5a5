// The name's rule as the page checks it (a pattern) and as the board does.
#include "host/board/board_protocol.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace host::board::protocol;

TEST(BoardProtocol, TheNamePatternTakesTheNamesTheBoardTakes) {
  const std::regex pattern(namePattern());
  for (const std::string& name :
       std::vector<std::string>{"A", "Ann", "a b", "!~", std::string(16, 'x'), std::string(17, 'x'),
                                "", " Ann", "Ann ", " ", "Ann\n", "Ren\xc3\xa9", "tab\there",
                                std::string("nul\0in", 6), "x" + std::string(14, ' ') + "y"}) {
    EXPECT_EQ(std::regex_match(name, pattern), isValidName(name)) << '"' << name << '"';
  }
}

}  // namespace
