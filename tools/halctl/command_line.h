// Where a command declares its arguments: its CLI11 subcommand, and beside it the words an
// argument takes, so that one list serves the parsing, the help, the error and the shell
// completion of that argument.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/halctl/cli.h"

class CommandLine {
 public:
  explicit CommandLine(CLI::App& app) : app_(app) {}

  CLI::App& app() const { return app_; }

  // `option` takes one of `words`: CLI11's IsMember refuses any other and lists them in the help.
  CLI::Option* OneOf(CLI::Option* option, std::vector<std::string> words);
  // `option` completes with `words`; its own check decides what it takes.
  CLI::Option* Completes(CLI::Option* option, std::vector<std::string> words);
  // The words `option` completes with; empty for a free value.
  std::vector<std::string> Words(const CLI::Option* option) const;

 private:
  CLI::App& app_;
  std::map<const CLI::Option*, std::vector<std::string>> words_;
};

// A check whose message says in full what it refused ("unknown cipher X (...)"): the error shows
// that message alone, without the argument's name that CLI11 puts before its own checks' words.
// `problem` answers an empty text for a value it takes; added with transform(), it may also write
// the value in the form the option's type reads.
CLI::Validator SelfExplainedCheck(std::function<std::string(std::string& value)> problem);
// An integer argument of `lowest`..`highest` in halctl's one grammar (see ParseInt), added with
// transform(): the value is handed on in plain decimal, so that CLI11's own reading of numbers
// (octal after a 0, hexadecimal, spaces) never applies. Refusals read "not an integer: 'X'" and
// "not in LOWEST..HIGHEST: X".
CLI::Validator IntegerIn(long long lowest, long long highest);

// Whether `option` carries a self-explained check, and whether it carries any check of halctl's
// own (those quote the value they refuse as diagnostics quote arguments).
bool ExplainsItself(CLI::Option& option);
bool QuotesItsValue(CLI::Option& option);

// `words` with `separator` between them, as help, errors and the completion list them.
std::string Joined(const std::vector<std::string>& words, std::string_view separator);
