// A word of the user's input in quotes, for messages that name the word at fault.
#pragma once

#include <string>
#include <string_view>

namespace host::common {

inline std::string quoted(std::string_view word) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + std::string(...) at -O3.
  std::string text;
  text.reserve(word.size() + 2);
  text.push_back('\'');
  text.append(word);
  text.push_back('\'');
  return text;
}

}  // namespace host::common
