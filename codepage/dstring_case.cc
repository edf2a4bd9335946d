// DString case and letter operations: each hands the string, its own code page and the global
// registry to the case rules. Capitalizing goes word by word, so that in a UTF-8 string the first
// character of a word is upper-cased whole, whatever its length.
#include <string>

#include "codepage/case_rules.h"
#include "codepage/code_page_table.h"
#include "codepage/utf8_walk.h"
#include "strings/dstring.h"

void DString::MakeUpper(bool accented) {
  ToUpperString(g_codePages, *this, CodePage(), accented);
}

void DString::MakeLower(bool includeFirst) {
  ToLowerString(g_codePages, *this, CodePage(), includeFirst, true);
}

int32_t DString::Capitalize() {
  if (IsEmpty()) return 0;
  int32_t codePage = CodePage();
  std::string text(Text());
  DString out;
  out.SetCodePage(codePage);
  for (size_t start = 0; start < text.size();) {
    // A word runs up to and including the space or '-' that ends it.
    size_t end = text.find_first_of(" -", start);
    end = end == std::string::npos ? text.size() : end + 1;
    size_t first = 1;
    if (codePage == 65001) {
      auto available = static_cast<int32_t>(end - start);
      first = static_cast<size_t>(DecodeUtf8Char(text.data() + start, available).length);
    }
    DString head(text.substr(start, first).c_str());
    DString tail(text.substr(start + first, end - start - first).c_str());
    head.SetCodePage(codePage);
    tail.SetCodePage(codePage);
    ToUpperString(g_codePages, head, codePage, true);
    ToLowerString(g_codePages, tail, codePage, true, true);
    out.AppendText(head.Text());
    out.AppendText(tail.Text());
    start = end;
  }
  AssignText(out.Text());
  return Length();
}

void DString::MakePlain() {
  int32_t codePage = CodePage();
  for (char* p = data_; p != nullptr && *p != '\0'; ++p) {
    SimplifyChar(g_codePages, p, codePage, true);
  }
}

bool DString::Simplify() {
  return SimplifyString(g_codePages, *this, CodePage(), false);
}

bool DString::AddSpecialLetters() {
  return AppendSpecialLetters(*this, CodePage());
}
