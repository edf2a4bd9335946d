// The bash script is one `case` over the command and the word before the cursor: an option that
// takes a value completes that value's words, and otherwise the command's options and its
// arguments' words are offered.
#include "tools/halctl/completion.h"

#include <sstream>

namespace {

std::vector<std::string> Names(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& name : option.get_snames()) names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
  return names;
}

bool TakesValue(const CLI::Option& option) {
  return option.nonpositional() && option.get_expected_max() > 0;
}

// The `case` branches of one command line (`command` empty for halctl's own options): first its
// valued options, then what the command itself offers.
void AddBranches(const CLI::App& app, std::string_view command, const CommandLine* line,
                 std::string extraWords, std::ostringstream& valued, std::ostringstream& plain) {
  std::vector<std::string> offered;
  for (const CLI::Option* option : app.get_options()) {
    std::vector<std::string> words =
        line != nullptr ? line->Words(option) : std::vector<std::string>();
    if (!option->nonpositional()) {
      offered.insert(offered.end(), words.begin(), words.end());
      continue;
    }
    std::vector<std::string> names = Names(*option);
    offered.insert(offered.end(), names.begin(), names.end());
    if (!TakesValue(*option)) continue;
    for (const std::string& name : names) {
      valued << "    " << command << '/' << name << ") words=\"" << Joined(words, " ") << "\" ;;\n";
    }
  }
  if (!extraWords.empty()) offered.push_back(std::move(extraWords));
  plain << "    " << command << "/*) words=\"" << Joined(offered, " ") << "\" ;;\n";
}

// The valued options of halctl itself, which the scan for the command skips with their value.
std::string GlobalValuedOptions(const CLI::App& app) {
  std::string pattern;
  for (const CLI::Option* option : app.get_options()) {
    if (!TakesValue(*option)) continue;
    for (const std::string& name : Names(*option)) pattern += (pattern.empty() ? "" : "|") + name;
  }
  return pattern;
}

}  // namespace

std::string BashCompletion(const CLI::App& app, const CommandLines& lines) {
  auto lineOf = [&](const CLI::App* of) {
    auto found = lines.find(of);
    return found == lines.end() ? nullptr : found->second;
  };
  std::ostringstream valued, plain;
  std::vector<std::string> commands;
  auto every = [](const CLI::App*) { return true; };
  for (const CLI::App* command : app.get_subcommands(every)) {
    commands.push_back(command->get_name());
    // A command's own subcommands (gps serve) are offered among its words.
    std::vector<std::string> nested;
    for (const CLI::App* sub : command->get_subcommands(every)) nested.push_back(sub->get_name());
    AddBranches(*command, command->get_name(), lineOf(command), Joined(nested, " "), valued, plain);
  }
  AddBranches(app, "", lineOf(&app), Joined(commands, " "), valued, plain);
  std::ostringstream script;
  script << "# bash completion for halctl, as halctl completion bash writes it.\n"
            "_halctl() {\n"
            "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
            "  local command= words= i\n"
            "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
            "    case ${COMP_WORDS[i]} in\n"
            "      "
         << GlobalValuedOptions(app)
         << ") ((i++)) ;;\n"
            "      -*) ;;\n"
            "      *) command=${COMP_WORDS[i]}; break ;;\n"
            "    esac\n"
            "  done\n"
            "  case $command/$prev in\n"
         << valued.str() << plain.str()
         << "  esac\n"
            "  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
            "  # A device key is completed up to its '=', where its value follows.\n"
            "  if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then\n"
            "    compopt -o nospace 2> /dev/null || :\n"
            "  fi\n"
            "}\n"
            "complete -o default -F _halctl halctl\n";
  return script.str();
}

Command CompletionCommand(const CLI::App& app, const CommandLines& lines) {
  auto define = [&app, &lines](CommandLine& line) -> CommandRun {
    auto shell = std::make_shared<std::string>();
    line.OneOf(line.app().add_option("SHELL", *shell, "the shell to complete for")->required(),
               {"bash"});
    // Only bash is offered; the word is kept alive with the run, as CLI11 stores into it.
    return Offline([&app, &lines, shell](const Output& out) {
      std::string script = BashCompletion(app, lines);
      out.Print(Record().Field("shell", "bash").Field("script", script).Bytes(script));
      return kExitOk;
    });
  };
  return {"completion", "completion bash", "a shell completion script for halctl",
          "halctl completion bash > /etc/bash_completion.d/halctl", define};
}
