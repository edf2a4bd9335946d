// Code pages by name: the two names the library knows, compared after upper-casing.
#include "codepage/code_page_names.h"

#include "codepage/case_rules.h"
#include "codepage/code_page_table.h"

uint32_t CodePageFromName(const DString& name) {
  DString upper(name);
  ToUpperString(g_codePages, upper, upper.CodePage(), true);
  if (upper.Equals("UTF-8")) return kCodePageUtf8;
  if (upper.Equals("ISO-8859-1")) return kCodePageIso88591;
  return kNoCodePage;
}

DString& CodePageName(uint32_t codePage, DString& name) {
  name.AssignText(codePage == kCodePageUtf8 ? "UTF-8" : "");
  return name;
}
