// The options a program's --help text lists and those its manual page describes, and the defaults
// each names, to hold the two to the same definitions.
#pragma once

#include <fstream>
#include <map>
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

// The value after "(default " in `text`, up to a space, comma, semicolon or parenthesis, less a
// closing colon or full stop; empty when it names none.
inline std::string defaultIn(const std::string& text) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(R"(\(default ([^\s,;)]+))"))) return {};
  std::string value = match[1];
  while (!value.empty() && (value.back() == ':' || value.back() == '.'))
    value.pop_back();
  return value;
}

// The default that each entry of the usage's option list names, as "(default VALUE)" in its help,
// which may go on over the lines below it.
inline std::map<std::string, std::string> defaultsInUsage(const std::string& usage) {
  std::map<std::string, std::string> defaults;
  const std::regex entry(R"(^ +(?:-\w,)?(--[\w-]+))");
  std::istringstream lines(usage);
  std::string option;
  std::string text;
  const auto flush = [&] {
    if (const std::string value = defaultIn(text); !option.empty() && !value.empty())
      defaults[option] = value;
  };
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, entry)) {
      flush();
      option = match[1];
      text = line;
    } else if (line.starts_with(" ")) {
      text += " " + line;
    } else {
      flush();
      option.clear();
      text.clear();
    }
  }
  flush();
  return defaults;
}

// The default that the paragraph of each option of the manual page names, as "(default VALUE":
// the paragraph's first option, up to the next request line.
inline std::map<std::string, std::string> defaultsInManual(const std::string& path) {
  std::map<std::string, std::string> defaults;
  std::ifstream in(path);
  const std::regex option(R"(\\-\\-([\w\\-]+))");
  std::string name;
  std::string text;
  bool tagLine = false;
  const auto flush = [&] {
    if (const std::string value = defaultIn(text); !name.empty() && !value.empty())
      defaults[name] = value;
    name.clear();
    text.clear();
  };
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (tagLine) {
      flush();
      if (std::regex_search(line, match, option))
        name = "--" + std::regex_replace(match[1].str(), std::regex(R"(\\-)"), "-");
    } else if (line.starts_with(".TP") || line.starts_with(".SH")) {
      flush();
    } else if (!line.starts_with(".")) {
      text += " " + std::regex_replace(line, std::regex(R"(\\-)"), "-");
    }
    tagLine = line == ".TP";
  }
  flush();
  return defaults;
}

}  // namespace cis_test
