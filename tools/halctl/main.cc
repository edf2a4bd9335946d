// halctl: drives the device through libVorelHAL.so, loaded with dlopen as an application does,
// once a device command asks for it; the offline commands need neither library nor profile. CLI11
// parses the command line: each command declares its arguments on its own subcommand, and every
// one (nested ones too) gets --help (with an example) and --json. Data goes to standard output,
// diagnostics to standard error; exit codes 0 ok, 1 the device, an input or standard output
// failed, 2 usage error, 3 the library could not be loaded.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"
#include "tools/halctl/completion.h"

namespace {

std::vector<Command> AllCommands() {
  std::vector<Command> all;
  for (auto* group : {DeviceCommands, DeviceStateCommands, IdentityCommands, CipherCommands,
                      GpsCommands, TextCommands}) {
    std::vector<Command> commands = group();
    all.insert(all.end(), commands.begin(), commands.end());
  }
  return all;
}

std::string OverviewHelp(const std::vector<Command>& commands) {
  std::ostringstream out;
  out << "usage: halctl [--lib PATH] [--device FILE] COMMAND [ARGS...] [--json]\n"
         "       halctl --help | --version\n"
         "       halctl COMMAND --help\n\n"
         "  --lib PATH     the HAL library to load (default: the one beside halctl)\n"
         "  --device FILE  the simulated device's profile (sets VORELHAL_DEVICE)\n"
         "  --json         results as JSON, one object a line\n\n"
         "commands:\n";
  for (const Command& command : commands) {
    out << "  " << std::left << std::setw(25) << command.synopsis << ' ' << command.summary << '\n';
  }
  out << "\nexit codes: 0 ok, 1 the device, an input or standard output failed, 2 usage error, "
         "3 the library could not be loaded\n";
  return out.str();
}

// halctl's own overview at the top; CLI11's layout for each command.
class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::string overview) : overview_(std::move(overview)) {}
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    if (app->get_parent() == nullptr) return overview_;
    return CLI::Formatter::make_help(app, std::move(name), mode);
  }

 private:
  std::string overview_;
};

std::string Examples(std::string_view example) {
  std::string text = "Example:\n";
  std::istringstream lines{std::string(example)};
  for (std::string line; std::getline(lines, line);) text += "  " + line + '\n';
  return text;
}

// The command's exit code once its output is written out: output that could not be written fails
// a command that had succeeded.
int Finished(OutputStream& output, int result) {
  Result<void> written = output.Flush();
  if (written) return result;
  std::cerr << "halctl: " << written.error() << '\n';
  return result == kExitOk ? kExitDeviceFailure : result;
}

// CLI11's own messages quote the arguments they refuse: each long word is shortened as halctl's
// own messages quote an input, and the whole kept to a line.
std::string Shortened(std::string_view message) {
  constexpr size_t kLongestMessage = 200;
  std::string shortened;
  while (!message.empty()) {
    size_t space = std::min(message.find(' '), message.size());
    shortened += Quoted(message.substr(0, space));
    if (space < message.size()) shortened += ' ';
    message.remove_prefix(std::min(space + 1, message.size()));
  }
  return Quoted(shortened, kLongestMessage);
}

// A check's `message` as halctl gives it, when the check is one of halctl's own on an option of
// `command` or of a command nested in it (gps serve): CLI11 names the argument before it, a check
// of halctl's own has quoted the value already, and one that names what it refused itself stands
// without that name.
std::optional<std::string> OwnCheckProblem(CLI::App& command, std::string_view message) {
  for (CLI::Option* option : command.get_options()) {
    std::string prefix = option->get_name() + ": ";
    if (!message.starts_with(prefix) || !QuotesItsValue(*option)) continue;
    if (ExplainsItself(*option)) message.remove_prefix(prefix.size());
    return std::string(message);
  }
  for (CLI::App* nested : command.get_subcommands([](const CLI::App*) { return true; })) {
    if (std::optional<std::string> problem = OwnCheckProblem(*nested, message)) return problem;
  }
  return std::nullopt;
}

// What the parse refused.
std::string ParseProblem(CLI::App& command, const CLI::ParseError& error) {
  std::string_view message = error.what();
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    if (std::optional<std::string> problem = OwnCheckProblem(command, message)) return *problem;
  }
  return Shortened(message);
}

// --json on `command` and on every command nested in it (gps serve), so that it may stand anywhere
// among the arguments.
void AddJsonFlag(CLI::App& command, bool& json) {
  command.add_flag("--json", json, "results as JSON, one object a line");
  for (CLI::App* nested : command.get_subcommands([](const CLI::App*) { return true; })) {
    AddJsonFlag(*nested, json);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that went away ends halctl as it ends cat or grep: by SIGPIPE, without a message,
  // even when the caller left the signal ignored. Every other failed write is reported.
  std::signal(SIGPIPE, SIG_DFL);
  OutputStream standardOutput(STDOUT_FILENO);
  CLI::App app("drives the device HAL through libVorelHAL.so", "halctl");
  CommandLines lines;
  std::vector<Command> commands = AllCommands();
  commands.push_back(CompletionCommand(app, lines));
  app.formatter(std::make_shared<HelpFormatter>(OverviewHelp(commands)));
  // What CLI11 does not place is reported below in halctl's own words.
  app.allow_extras();
  constexpr const char* kVersion = VORELHAL_VERSION;
  app.set_version_flag("--version", std::string("halctl ") + kVersion);
  std::string libraryPath = DefaultLibraryPath();
  std::optional<std::string> devicePath;
  bool json = false;
  app.add_option("--lib", libraryPath, "the HAL library to load");
  app.add_option("--device", devicePath, "the simulated device's profile");
  CLI::Option* jsonFlag = app.add_flag("--json", json, "results as JSON, one object a line");
  CommandLine halctlLine(app);
  lines[&app] = &halctlLine;

  std::vector<std::unique_ptr<CommandLine>> commandLines;
  std::map<const CLI::App*, std::pair<const Command*, CommandRun>> runs;
  for (const Command& command : commands) {
    CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.summary));
    sub->footer(Examples(command.example));
    sub->allow_extras(false);
    CommandLine& line = *commandLines.emplace_back(std::make_unique<CommandLine>(*sub));
    lines[sub] = &line;
    runs[sub] = {&command, command.define(line)};
    AddJsonFlag(*sub, json);
  }

  std::string problem;
  try {
    app.parse(argc, argv);
    if (!app.remaining().empty()) {
      std::string extra = app.remaining().front();
      problem = (extra.starts_with("-")          ? "unknown option "
                 : app.get_subcommands().empty() ? "unknown command "
                                                 : "unexpected argument ") +
                Quoted(extra);
    }
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      // The version as a record of its own; help is text in either form.
      bool version = dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr;
      if (version && jsonFlag->count() > 0) {
        standardOutput.Write(JsonLine(Json{{"halctl_version", kVersion}}) + '\n');
      } else {
        std::ostringstream help;
        app.exit(error, help);
        standardOutput.Write(help.str());
      }
      return Finished(standardOutput, kExitOk);
    }
    std::vector<CLI::App*> given = app.get_subcommands();
    problem = ParseProblem(given.empty() ? app : *given.front(), error);
  }
  std::vector<CLI::App*> given = app.get_subcommands();
  if (!problem.empty()) {
    std::cerr << "halctl: " << problem;
    if (given.empty()) {
      std::cerr << " (see halctl --help)\n";
    } else {
      const Command& command = *runs[given.front()].first;
      std::cerr << "\nusage: halctl " << command.synopsis << " (see halctl " << command.name
                << " --help)\n";
    }
    return kExitUsage;
  }
  if (given.empty()) {
    std::cerr << OverviewHelp(commands);
    return kExitUsage;
  }
  const CommandRun& run = runs[given.front()].second;
  // A device command reads the profile once it runs, after --device had its say.
  if (devicePath) setenv("VORELHAL_DEVICE", devicePath->c_str(), 1);
  HalAccess hal(libraryPath);
  try {
    int result = run(hal, Output(json, standardOutput));
    hal.Close();
    return Finished(standardOutput, result);
  } catch (const HalLibrary::ExportMissing& missing) {
    std::cerr << "halctl: " << missing.message << '\n';
    return Finished(standardOutput, kExitNoLibrary);
  }
}
