// The words of each argument beside its CLI11 option; see command_line.h.
#include "tools/halctl/command_line.h"

namespace {

constexpr const char* kSelfExplained = "self-explained";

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

bool ExplainsItself(CLI::Option& option) {
  // CLI11 reports a missing validator by throwing, so the exception is the ordinary "no" here.
  try {
    option.get_validator(kSelfExplained);
    return true;
  } catch (const CLI::OptionNotFound&) {
    return false;
  }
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
