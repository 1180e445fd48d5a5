// The options a program's --help text lists and those its manual page describes, to hold the two
// to the same definitions.
#pragma once

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace cis_test {

// Every "--name" that begins an entry of the usage's option list.
inline std::set<std::string> optionsInUsage(const std::string& usage) {
  std::set<std::string> names;
  const std::regex entry(R"(^ +(?:-\w,)?(--[\w-]+))");
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, entry)) names.insert(match[1]);
  }
  return names;
}

// Every "--name" that heads a tagged paragraph (.TP) of the manual page.
inline std::set<std::string> optionsInManual(const std::string& path) {
  std::set<std::string> names;
  std::ifstream in(path);
  const std::regex option(R"(\\-\\-([\w\\-]+))");
  bool tagLine = false;
  for (std::string line; std::getline(in, line);) {
    if (tagLine) {
      for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
        names.insert("--" + std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
      }
    }
    tagLine = line == ".TP";
  }
  return names;
}

}  // namespace cis_test
