// The completion command: a bash completion script written from halctl's own command line, so
// that its commands, their options and the words their arguments take (cipher names, device keys,
// code page numbers) complete exactly as they parse.
#pragma once

#include <map>
#include <string>

#include "tools/halctl/command.h"

// The command line of halctl and of each command, by CLI11 app.
using CommandLines = std::map<const CLI::App*, const CommandLine*>;

// The script for `app`: a function _halctl, registered for halctl with `complete`. An argument
// without words of its own falls back to file names.
std::string BashCompletion(const CLI::App& app, const CommandLines& lines);

// "completion bash"; it reads the command lines when it runs, once every command is declared.
Command CompletionCommand(const CLI::App& app, const CommandLines& lines);
