// The library's dynamic symbol table against the export list, both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "testing/test_support.h"

namespace {

// The names of the version script's global section; C++ names as the demangler writes them.
std::set<std::string> ExportList() {
  std::string script = ReadFileOrFail(VORELHAL_EXPORT_LIST);
  // Comments go first, or a label or a word before a semicolon inside one would be taken for part
  // of the list. The class [\s\S] also matches line breaks, which a plain dot does not.
  script = std::regex_replace(script, std::regex(R"(/\*[\s\S]*?\*/)"), "");
  size_t global = script.find("global:");
  size_t local = script.find("local:");
  // The 7 is the length of "global:". With the labels at 10 and 50, the section starts at 17 and
  // runs 33 characters, so both labels must exist, in this order.
  std::string section = script.substr(global + 7, local - global - 7);
  std::set<std::string> names;
  std::regex cxxBlock(R"(extern "C\+\+"\s*\{([^}]*)\};)");
  std::smatch block;
  if (std::regex_search(section, block, cxxBlock)) {
    std::string members = block[1];
    std::regex quoted("\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(members.begin(), members.end(), quoted);
         it != std::sregex_iterator(); ++it) {
      names.insert((*it)[1]);
    }
    section = std::regex_replace(section, cxxBlock, "");
  }
  std::regex plain(R"(([A-Za-z_][A-Za-z0-9_]*)\s*;)");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), plain);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

std::set<std::string> DynamicSymbols() {
  // Imports are left out by --defined-only, and -C demangles so that C++ names compare equal to
  // the quoted ones in the script.
  std::string command = std::string("nm -D --defined-only -C ") + VORELHAL_LIBRARY;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[1024];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    text.erase(text.find_last_not_of("\r\n") + 1);
    // "ADDRESS TYPE NAME@@VERSION": the version node itself is an absolute symbol, not an export.
    std::istringstream fields(text);
    std::string address, type;
    fields >> address >> type;
    std::string name;
    // Takes the rest of the line, because a demangled name may contain spaces, as in
    // "operator=(CVorelHAL const&)".
    std::getline(fields >> std::ws, name);
    if (type == "A") continue;
    // A name without a version suffix is kept whole, since find then returns npos. The set also
    // folds constructor variants that demangle to the same text.
    names.insert(name.substr(0, name.find('@')));
  }
  if (pipe != nullptr) {
    EXPECT_EQ(pclose(pipe), 0);
  }
  return names;
}

TEST(ExportTable, TheLibraryExportsExactlyTheList) {
  std::set<std::string> listed = ExportList();
  std::set<std::string> exported = DynamicSymbols();
  // Stops here if parsing found too little, before the comparison reports a long run of misleading
  // extras.
  ASSERT_GT(listed.size(), 50u);
  for (const std::string& name : listed) EXPECT_TRUE(exported.count(name)) << "missing: " << name;
  for (const std::string& name : exported) EXPECT_TRUE(listed.count(name)) << "extra: " << name;
}

}  // namespace
