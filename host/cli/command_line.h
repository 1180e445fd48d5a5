// The programs' command lines, one set of rules for both: options are `--name VALUE` or
// `--name=VALUE`, each given at most once; `-h`/`--help` asks for the usage. Read with CLI11,
// whose definitions also make the --help text, so that the two never disagree.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/error.h"

namespace CLI {
class App;
}

namespace host::cli {

class CommandLine {
 public:
  // `description` heads the --help text; `footer` follows the options.
  CommandLine(std::string program, std::string description, std::string footer);
  ~CommandLine();
  CommandLine(CommandLine&&) noexcept;  // CLI11 keeps the values' addresses, which a move keeps
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Whether an option's value may be the empty word: a list, which a script may build empty.
  enum class EmptyValue { refused, allowed };
  // An option that takes a value, shown as `--name VALUE` in the usage.
  void addValue(const std::string& name, const std::string& valueName, const std::string& help,
                EmptyValue empty = EmptyValue::refused);
  // The same for an option whose value, when it is not given, is `shownDefault`: the usage
  // shows it after the help as "(default VALUE)". Pass the text of the very constant the
  // program takes, so that the two never disagree.
  void addValueWithDefault(const std::string& name, const std::string& valueName,
                           const std::string& help, const std::string& shownDefault);
  void addFlag(const std::string& name, const std::string& help);

  // `arguments` excludes the program's name. An error names the word at fault.
  std::optional<common::Error> parse(std::span<const std::string_view> arguments);

  bool helpAsked() const;
  bool given(const std::string& name) const;
  // The value of an option given with one; nothing when it was not given.
  std::optional<std::string> value(const std::string& name) const;

  std::string usage() const;

 private:
  std::optional<common::Error> missingEmptyableValue(
      std::span<const std::string_view> arguments) const;

  std::unique_ptr<CLI::App> app_;
  std::map<std::string, std::vector<std::string>> values_;
  std::map<std::string, int> flags_;
  std::map<std::string, EmptyValue> emptyValues_;
  std::string program_;
  bool helpAsked_ = false;
};

}  // namespace host::cli
