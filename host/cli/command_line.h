// The programs' command lines, one set of rules for all: options are `--name VALUE` or
// `--name=VALUE`, each given at most once; `-h`/`--help` asks for the usage. Read with CLI11,
// whose definitions also make the --help text, so that the two never disagree: an option of a
// C++ type is converted by CLI11 straight into the variable the program reads, and the usage
// shows as its default the value that variable holds before the parse.
#pragma once

#include <CLI/CLI.hpp>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/common/error.h"
#include "host/common/whole_number.h"

namespace host::cli {

// What an option does with the word given to it: nothing when it takes it as it is, else the
// message that refuses it (naming the word in quotes). It may rewrite the word into the form
// that CLI11 converts into the option's type.
using WordCheck = std::function<std::optional<std::string>(std::string& word)>;

// A whole decimal number from `low` to `high` (see host/common/whole_number.h), rewritten as
// plain digits for CLI11 (which would read "010" as octal); `refusal` words the message for a
// word that is none.
template <std::integral T>
WordCheck wholeNumberFrom(T low, T high, std::function<std::string(const std::string&)> refusal) {
  return
      [low, high, refusal = std::move(refusal)](std::string& word) -> std::optional<std::string> {
        const auto value = common::parseWholeNumber<T>(word);
        if (!value || *value < low || *value > high) return refusal(word);
        word = std::to_string(*value);
        return std::nullopt;
      };
}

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
  // An option that takes a word, read with value(); shown as `--name VALUE` in the usage.
  void addValue(const std::string& name, const std::string& valueName, const std::string& help,
                EmptyValue empty = EmptyValue::refused);

  // Whether the usage shows the value that the option's variable holds before the parse, as
  // "(default VALUE)" after its help.
  enum class Default { shown, unshown };
  // An option that CLI11 converts into `into` (a number, an enumeration, a word) once `check` has
  // taken the word. The default shows as CLI11 writes `into`, or as `shown` writes it.
  template <typename T>
  void addTyped(const std::string& name, const std::string& valueName, const std::string& help,
                T& into, WordCheck check, Default showDefault = Default::shown,
                std::type_identity_t<std::function<std::string(const T&)>> shown = {}) {
    CLI::Option* option = addConverted(name, valueName, help, into, std::move(check));
    if (showDefault == Default::unshown) return;
    if (shown) {
      option->default_str(shown(into));
    } else {
      option->capture_default_str();
    }
  }
  // An enumeration's option: the word is one of `choices`, refused otherwise by `refusal`.
  template <typename E>
  requires std::is_enum_v<E>
  void addChoice(const std::string& name, const std::string& help, E& into,
                 std::vector<std::pair<std::string, E>> choices,
                 std::function<std::string(const std::string&)> refusal) {
    std::string valueName;
    std::string shownDefault;
    for (const auto& [word, value] : choices) {
      valueName += (valueName.empty() ? "" : "|") + word;
      if (value == into) shownDefault = word;
    }
    // CLI11 reads an enumeration from its underlying number.
    WordCheck check = [choices, refusal](std::string& word) -> std::optional<std::string> {
      for (const auto& [choice, value] : choices) {
        if (word != choice) continue;
        word = std::to_string(static_cast<std::underlying_type_t<E>>(value));
        return std::nullopt;
      }
      return refusal(word);
    };
    addConverted(name, valueName, help, into, std::move(check))->default_str(shownDefault);
  }

  void addFlag(const std::string& name, const std::string& help);

  // `arguments` excludes the program's name. An error names the word at fault.
  std::optional<common::Error> parse(std::span<const std::string_view> arguments);

  bool helpAsked() const;
  bool given(const std::string& name) const;
  // The value of an option added with addValue() and given; nothing when it was not given.
  std::optional<std::string> value(const std::string& name) const;

  std::string usage() const;

 private:
  template <typename T>
  CLI::Option* addConverted(const std::string& name, const std::string& valueName,
                            const std::string& help, T& into, WordCheck check) {
    valueOptions_[name] = EmptyValue::refused;
    // The word is checked, and rewritten, before CLI11 converts it; a repeat is named by parse().
    return app_->add_option(name, into, help)
        ->type_name(valueName)
        ->transform(wordValidator(std::move(check)))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  CLI::Validator wordValidator(WordCheck check) const;
  std::optional<common::Error> missingValue(std::span<const std::string_view> arguments) const;

  std::unique_ptr<CLI::App> app_;
  std::map<std::string, std::vector<std::string>> values_;
  std::map<std::string, int> flags_;
  std::map<std::string, EmptyValue> valueOptions_;  // every option that takes a value
  // The message of the check that refused a word, which CLI11 reports with words of its own.
  std::shared_ptr<std::optional<std::string>> refusal_;
  std::string program_;
  bool helpAsked_ = false;
};

}  // namespace host::cli
