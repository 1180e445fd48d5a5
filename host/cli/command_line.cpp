// The project's command-line rules on top of CLI11: CLI11 splits and matches the words; the
// checks that give our messages (a word named in quotes) are made here.
#include "host/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "host/common/quoted.h"

namespace host::cli {

namespace {

constexpr std::size_t kHelpColumnWidth = 22;

}  // namespace

CommandLine::CommandLine(std::string program, std::string description, std::string footer)
    : app_(std::make_unique<CLI::App>(std::move(description), program)),
      program_(std::move(program)) {
  app_->set_help_flag("-h,--help", "show this text and exit");
  app_->footer(std::move(footer));
  app_->get_formatter()->column_width(kHelpColumnWidth);
  app_->get_formatter()->label("OPTIONS", "OPTION");
  // Unknown words are left over rather than refused, so that the message can name them.
  app_->allow_extras();
}

CommandLine::~CommandLine() = default;
CommandLine::CommandLine(CommandLine&&) noexcept = default;

void CommandLine::addValue(const std::string& name, const std::string& valueName,
                           const std::string& help, EmptyValue empty) {
  emptyValues_[name] = empty;
  // A missing value and a repeat are let through to parse(), which names them.
  app_->add_option(name, values_[name], help)
      ->type_name(valueName)
      ->expected(0, 1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void CommandLine::addValueWithDefault(const std::string& name, const std::string& valueName,
                                      const std::string& help, const std::string& shownDefault) {
  addValue(name, valueName, help + " (default " + shownDefault + ")");
}

void CommandLine::addFlag(const std::string& name, const std::string& help) {
  app_->add_flag(name, flags_[name], help)->disable_flag_override();
}

std::optional<common::Error> CommandLine::parse(std::span<const std::string_view> arguments) {
  if (auto missing = missingEmptyableValue(arguments)) return missing;
  // CLI11 takes the words last first.
  std::vector<std::string> words(arguments.rbegin(), arguments.rend());
  try {
    app_->parse(words);
  } catch (const CLI::CallForHelp&) {
    helpAsked_ = true;
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    return common::Error{common::printable(error.what())};
  }
  for (const std::string& word : app_->remaining()) {
    if (word == "--") continue;
    if (!word.starts_with("-")) return common::Error{"unexpected argument " + common::quoted(word)};
    return common::Error{"unknown option " + common::quoted(word.substr(0, word.find('=')))};
  }
  for (const auto& [name, count] : flags_) {
    if (count > 1) return common::Error{common::quoted(name) + " given twice"};
  }
  for (const auto& [name, values] : values_) {
    const std::size_t times = app_->count(name);
    if (times > 1) return common::Error{common::quoted(name) + " given twice"};
    const bool mayBeEmpty = emptyValues_.at(name) == EmptyValue::allowed;
    if (times == 1 && (values.empty() || (values.front().empty() && !mayBeEmpty))) {
      return common::Error{common::quoted(name) + " needs a value"};
    }
  }
  return std::nullopt;
}

// CLI11 reads `--keys` alone as `--keys ""`: for an option whose value may be empty, a value is
// missing where the option is the last word or the next word is an option.
std::optional<common::Error> CommandLine::missingEmptyableValue(
    std::span<const std::string_view> arguments) const {
  const auto isOption = [this](std::string_view word) {
    const std::string name(word.substr(0, word.find('=')));
    return name == "-h" || name == "--help" || flags_.contains(name) || values_.contains(name);
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--") break;
    const auto empty = emptyValues_.find(std::string(arguments[i]));
    if (empty == emptyValues_.end() || empty->second != EmptyValue::allowed) continue;
    if (i + 1 == arguments.size() || isOption(arguments[i + 1]))
      return common::Error{common::quoted(arguments[i]) + " needs a value"};
    ++i;  // the value, whatever it is
  }
  return std::nullopt;
}

bool CommandLine::helpAsked() const {
  return helpAsked_;
}

bool CommandLine::given(const std::string& name) const {
  return app_->count(name) > 0;
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end() || found->second.empty()) return std::nullopt;
  return found->second.front();
}

std::string CommandLine::usage() const {
  return app_->help();
}

}  // namespace host::cli
