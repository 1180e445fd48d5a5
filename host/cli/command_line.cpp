// The project's command-line rules on top of CLI11: CLI11 splits and matches the words and
// converts the values; the checks that give our messages (a word named in quotes) are made here.
#include "host/cli/command_line.h"

#include <vector>

#include "host/common/quoted.h"

namespace host::cli {

namespace {

constexpr std::size_t kHelpColumnWidth = 22;

// The usage's entries as "--name VALUE  help (default VALUE)".
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    if (option->get_type_size() == 0 || option->get_type_name().empty()) return {};
    return " " + option->get_type_name();
  }
  std::string make_option_desc(const CLI::Option* option) const override {
    const std::string& shown = option->get_default_str();
    if (shown.empty()) return option->get_description();
    return option->get_description() + " (default " + shown + ")";
  }
};

}  // namespace

CommandLine::CommandLine(std::string program, std::string description, std::string footer)
    : app_(std::make_unique<CLI::App>(std::move(description), program)),
      refusal_(std::make_shared<std::optional<std::string>>()),
      program_(std::move(program)) {
  app_->set_help_flag("-h,--help", "show this text and exit");
  app_->footer(std::move(footer));
  auto formatter = std::make_shared<UsageFormatter>();
  formatter->column_width(kHelpColumnWidth);
  formatter->label("OPTIONS", "OPTION");
  app_->formatter(std::move(formatter));
  // Unknown words are left over rather than refused, so that the message can name them.
  app_->allow_extras();
}

CommandLine::~CommandLine() = default;
CommandLine::CommandLine(CommandLine&&) noexcept = default;

void CommandLine::addValue(const std::string& name, const std::string& valueName,
                           const std::string& help, EmptyValue empty) {
  valueOptions_[name] = empty;
  // A repeat is let through to parse(), which names it.
  app_->add_option(name, values_[name], help)
      ->type_name(valueName)
      ->expected(0, 1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void CommandLine::addFlag(const std::string& name, const std::string& help) {
  app_->add_flag(name, flags_[name], help)->disable_flag_override();
}

CLI::Validator CommandLine::wordValidator(WordCheck check) const {
  return CLI::Validator(
      [check = std::move(check), refusal = refusal_](std::string& word) -> std::string {
        auto why = check(word);
        if (!why) return {};
        if (!*refusal) *refusal = *why;  // the first word refused is the one named
        return *why;
      },
      "");
}

std::optional<common::Error> CommandLine::parse(std::span<const std::string_view> arguments) {
  if (auto missing = missingValue(arguments)) return missing;
  // CLI11 takes the words last first.
  std::vector<std::string> words(arguments.rbegin(), arguments.rend());
  refusal_->reset();
  try {
    app_->parse(words);
  } catch (const CLI::CallForHelp&) {
    helpAsked_ = true;
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    if (*refusal_) return common::Error{**refusal_};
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
  for (const auto& [name, empty] : valueOptions_) {
    if (app_->count(name) > 1) return common::Error{common::quoted(name) + " given twice"};
  }
  return std::nullopt;
}

// A value is missing where the option is the last word or the next word is an option (CLI11
// would read `--keys` alone as `--keys ""`), or where it is the empty word and the option takes
// none.
std::optional<common::Error> CommandLine::missingValue(
    std::span<const std::string_view> arguments) const {
  const auto isOption = [this](std::string_view word) {
    const std::string name(word.substr(0, word.find('=')));
    return name == "-h" || name == "--help" || flags_.contains(name) ||
           valueOptions_.contains(name);
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    if (word == "--") break;
    const std::size_t equals = word.find('=');
    const auto option = valueOptions_.find(std::string(word.substr(0, equals)));
    if (option == valueOptions_.end()) continue;
    const std::string shown = common::quoted(option->first) + " needs a value";
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = word.substr(equals + 1);
    } else {
      if (i + 1 == arguments.size() || isOption(arguments[i + 1])) return common::Error{shown};
      value = arguments[++i];  // the value, whatever it is
    }
    if (value.empty() && option->second != EmptyValue::allowed) return common::Error{shown};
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
