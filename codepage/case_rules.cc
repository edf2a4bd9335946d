// The case and simplification walkers over the tables of case_tables.cc.
#include "codepage/case_rules.h"

#include <string>

#include "codepage/case_tables.h"
#include "codepage/code_page_table.h"
#include "codepage/utf8_walk.h"

namespace {

constexpr int32_t kUtf8 = 65001;

// Which of a record's maps an operation reads.
enum class RecordMap { kUpper, kLower, kPlain, kPlainAscii };

// The record's map entry for `c`, or -1 when the code page has no record.
int32_t FromRecord(const TCodePageTable* registry, int32_t codePage, RecordMap map, uint8_t c) {
  const TCodePageVorel* record = FindCodePageRecord(registry, static_cast<uint32_t>(codePage));
  if (record == nullptr) return -1;
  switch (map) {
    case RecordMap::kUpper:
      return record->upperMap[c];
    case RecordMap::kLower:
      return record->lowerMap[c];
    case RecordMap::kPlain:
      return record->plainMap[c];
    case RecordMap::kPlainAscii:
      break;
  }
  return record->plainAsciiMap[c];
}

uint8_t AsciiUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
uint8_t AsciiLower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

uint8_t CaseOf(const TCodePageTable* registry, uint8_t c, int32_t codePage, bool accented,
               bool upper) {
  int32_t recorded = FromRecord(registry, codePage, upper ? RecordMap::kUpper : RecordMap::kLower, c);
  if (recorded >= 0) return static_cast<uint8_t>(recorded);
  uint8_t ascii = upper ? AsciiUpper(c) : AsciiLower(c);
  if (ascii != c || !accented || codePage == kUtf8) return ascii;
  const ByteCaseRules& rules = ByteCaseRulesOf(CaseRuleSetOf(codePage));
  return (upper ? rules.upper : rules.lower)[c];
}

uint32_t Utf8Upper(uint32_t cp) { return MapCodePoint(kUtf8Upper, cp); }
uint32_t Utf8Lower(uint32_t cp) { return MapCodePoint(kUtf8Lower, cp); }

uint32_t Utf8Plain(uint32_t cp) {
  if (cp == '\'' || cp == '-' || cp == '_') return ' ';
  return MapCodePoint(kUtf8Plain, cp);
}

uint32_t Utf8PlainAscii(uint32_t cp) {
  if (cp < 0x80) return cp;
  uint32_t letter = MapCodePoint(kUtf8Plain, cp);
  return letter == cp ? '?' : letter;
}

// The text of a non-empty string, for rewriting byte by byte (never grows the block).
char* TextOf(DString& s) { return const_cast<char*>(s.Text()); }

template <class ByteMap>
int32_t MapBytes(DString& s, int32_t start, ByteMap map) {
  int32_t changed = 0;
  for (char* p = TextOf(s) + start; *p != '\0'; ++p) {
    auto mapped = static_cast<char>(map(static_cast<uint8_t>(*p)));
    if (mapped != *p) ++changed;
    *p = mapped;
  }
  return changed;
}

void ChangeCase(const TCodePageTable* registry, DString& s, int32_t codePage, int32_t start,
                bool accented, bool upper) {
  if (s.Length() <= start) return;
  if (codePage == kUtf8) {
    MapUtf8InPlace(s, start, upper ? Utf8Upper : Utf8Lower);
    return;
  }
  MapBytes(s, start,
           [&](uint8_t c) { return CaseOf(registry, c, codePage, accented, upper); });
}

}  // namespace

uint8_t ToUpperChar(const TCodePageTable* registry, uint8_t c, int32_t codePage, bool accented) {
  return CaseOf(registry, c, codePage, accented, true);
}

uint8_t ToLowerChar(const TCodePageTable* registry, uint8_t c, int32_t codePage, bool accented) {
  return CaseOf(registry, c, codePage, accented, false);
}

void ToUpperChar(const TCodePageTable* registry, char* c, int32_t codePage, bool accented) {
  *c = static_cast<char>(ToUpperChar(registry, static_cast<uint8_t>(*c), codePage, accented));
}

void ToLowerChar(const TCodePageTable* registry, char* c, int32_t codePage, bool accented) {
  *c = static_cast<char>(ToLowerChar(registry, static_cast<uint8_t>(*c), codePage, accented));
}

void ToUpperString(const TCodePageTable* registry, DString& s, int32_t codePage, bool accented) {
  ChangeCase(registry, s, codePage, 0, accented, true);
}

void ToLowerString(const TCodePageTable* registry, DString& s, int32_t codePage,
                   bool includeFirst, bool accented) {
  if (s.IsEmpty()) return;
  int32_t start = 0;
  if (!includeFirst) {
    start = codePage == kUtf8 ? DecodeUtf8Char(s.Text(), s.Length()).length : 1;
  }
  ChangeCase(registry, s, codePage, start, accented, false);
}

uint8_t SimplifyChar(const TCodePageTable* registry, uint8_t c, int32_t codePage, bool asciiOnly) {
  int32_t recorded =
      FromRecord(registry, codePage, asciiOnly ? RecordMap::kPlainAscii : RecordMap::kPlain, c);
  if (recorded >= 0) return static_cast<uint8_t>(recorded);
  const ByteCaseRules& rules = ByteCaseRulesOf(CaseRuleSetOf(codePage));
  return (asciiOnly ? rules.plainAscii : rules.plain)[c];
}

void SimplifyChar(const TCodePageTable* registry, char* c, int32_t codePage, bool asciiOnly) {
  *c = static_cast<char>(SimplifyChar(registry, static_cast<uint8_t>(*c), codePage, asciiOnly));
}

bool SimplifyString(const TCodePageTable* registry, DString& s, int32_t codePage, bool asciiOnly) {
  if (s.IsEmpty()) return false;
  if (codePage == kUtf8) return MapUtf8InPlace(s, 0, asciiOnly ? Utf8PlainAscii : Utf8Plain) > 0;
  return MapBytes(s, 0, [&](uint8_t c) {
           return SimplifyChar(registry, c, codePage, asciiOnly);
         }) > 0;
}

bool AppendSpecialLetters(DString& s, int32_t codePage) {
  CaseRuleSet set = CaseRuleSetOf(codePage);
  if (set == CaseRuleSet::kWestern) {
    auto expand = codePage == kUtf8 ? Utf8SpecialLetters : WesternSpecialLetters;
    // Only ASCII letters expand, and no byte of a UTF-8 sequence is one, so bytes serve both.
    std::string work;
    for (const char* p = s.Text(); *p != '\0'; ++p) work += expand(*p);
    s.AppendText(work.c_str());
  }
  return !s.IsEmpty();
}
