// The words of each argument beside its CLI11 option; see command_line.h.
#include "tools/halctl/command_line.h"

#include "tools/halctl/command.h"

namespace {

constexpr const char* kSelfExplained = "self-explained";
constexpr const char* kInteger = "integer";

bool HasCheck(CLI::Option& option, const char* name) {
  try {
    option.get_validator(name);
    return true;
  } catch (const CLI::OptionNotFound&) {
    return false;
  }
}

}  // namespace

CLI::Option* CommandLine::OneOf(CLI::Option* option, std::vector<std::string> words) {
  // IsMember keeps its own copy of the list, so it has to be built before the next line moves
  // `words` away.
  option->check(CLI::IsMember(words));
  return Completes(option, std::move(words));
}

CLI::Option* CommandLine::Completes(CLI::Option* option, std::vector<std::string> words) {
  words_[option] = std::move(words);
  return option;
}

std::vector<std::string> CommandLine::Words(const CLI::Option* option) const {
  auto found = words_.find(option);
  return found == words_.end() ? std::vector<std::string>() : found->second;
}

CLI::Validator SelfExplainedCheck(std::function<std::string(std::string& value)> problem) {
  return CLI::Validator(std::move(problem), "", kSelfExplained);
}

CLI::Validator IntegerIn(long long lowest, long long highest) {
  std::string range = std::to_string(lowest) + ".." + std::to_string(highest);
  auto check = [range, lowest, highest](std::string& value) -> std::string {
    std::optional<long long> number = ParseInt(value);
    if (!number) return "not an integer: '" + Quoted(value) + "'";
    if (*number < lowest || *number > highest) return "not in " + range + ": " + Quoted(value);
    value = std::to_string(*number);
    return {};
  };
  return CLI::Validator(check, range, kInteger);
}

bool ExplainsItself(CLI::Option& option) {
  return HasCheck(option, kSelfExplained);
}

bool QuotesItsValue(CLI::Option& option) {
  return ExplainsItself(option) || HasCheck(option, kInteger);
}

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string text;
  for (const std::string& word : words) {
    // The test is on the text so far, not the position: {"", "a"} gives "a" without a separator,
    // while {"a", "", "b"} gets two between its letters.
    if (!text.empty()) text += separator;
    text += word;
  }
  return text;
}
