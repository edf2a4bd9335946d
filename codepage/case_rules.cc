// The case and simplification walkers over the tables of case_tables.cc: byte by byte for the
// single-byte code pages, character by character for UTF-8.
#include "codepage/case_rules.h"

#include <optional>
#include <string>

#include "codepage/case_tables.h"
#include "codepage/code_page_table.h"
#include "codepage/utf8_walk.h"

namespace {

// Changes case and reduces letters to plain ones, in place. A single byte is resolved by CaseOf or
// SimplifyChar, which ask the registry's record for the code page first and fall back to built-in
// rules when there is none; MapBytes runs them over strings in single-byte code pages. UTF-8
// strings go to MapUtf8InPlace instead, with a function that returns a new code point or nothing,
// and there neither the registry nor the accented flag is consulted.
constexpr int32_t kUtf8 = 65001;

// Which of a record's maps an operation reads.
enum class RecordMap { kUpper, kLower, kPlain, kPlainAscii };

// The record's map entry for `c`, or -1 when the code page has no record.
int32_t FromRecord(const TCodePageTable* registry, int32_t codePage, RecordMap map, uint8_t c) {
  const TCodePageVorel* record = FindCodePageRecord(registry, static_cast<uint32_t>(codePage));
  // The result is wider than a byte so that -1 can mean "no record"; an entry of 0 still counts as
  // recorded.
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

uint8_t AsciiUpper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}
uint8_t AsciiLower(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
}

uint8_t CaseOf(const TCodePageTable* registry, uint8_t c, int32_t codePage, bool accented,
               bool upper) {
  int32_t recorded =
      FromRecord(registry, codePage, upper ? RecordMap::kUpper : RecordMap::kLower, c);
  // A record's entry is final even when accented is false: the flag matters only for a code page
  // without a record.
  if (recorded >= 0) return static_cast<uint8_t>(recorded);
  uint8_t ascii = upper ? AsciiUpper(c) : AsciiLower(c);
  // ASCII letters are settled here, so 'a' gives 'A' whatever the rule set. In UTF-8 a byte such
  // as 0xC3 is only part of a character and has no case of its own, so it comes back unchanged.
  if (ascii != c || !accented || codePage == kUtf8) return ascii;
  const ByteCaseRules& rules = ByteCaseRulesOf(CaseRuleSetOf(codePage));
  return (upper ? rules.upper : rules.lower)[c];
}

// The mapped code point when it differs (only then are the bytes rewritten).
std::optional<uint32_t> Changed(const Utf8Char& c, uint32_t mapped) {
  if (mapped == c.codePoint) return std::nullopt;
  return mapped;
}

std::optional<uint32_t> Utf8Upper(const Utf8Char& c) {
  return Changed(c, MapCodePoint(kUtf8Upper, c.codePoint));
}

std::optional<uint32_t> Utf8Lower(const Utf8Char& c) {
  return Changed(c, MapCodePoint(kUtf8Lower, c.codePoint));
}

std::optional<uint32_t> Utf8Plain(const Utf8Char& c) {
  // Only this variant turns these three into spaces; Utf8PlainAscii keeps them when they are one
  // byte long.
  if (c.codePoint == '\'' || c.codePoint == '-' || c.codePoint == '_') return ' ';
  return Changed(c, MapCodePoint(kUtf8Plain, c.codePoint));
}

std::optional<uint32_t> Utf8PlainAscii(const Utf8Char& c) {
  if (c.codePoint < 0x80) {
    // An ASCII character in more than one byte is an overlong form: malformed, and not ASCII.
    if (c.length > 1) return '?';
    return std::nullopt;
  }
  uint32_t letter = MapCodePoint(kUtf8Plain, c.codePoint);
  // MapCodePoint giving the character back means there is no plain letter for it, so it becomes
  // '?'.
  return letter == c.codePoint ? '?' : letter;
}

// The text of a non-empty string, for rewriting byte by byte (never grows the block).
char* TextOf(DString& s) {
  return const_cast<char*>(s.Text());
}

// The walk ends at the terminating zero, so start must not lie beyond it: ChangeCase checks this
// first and SimplifyString passes 0. The result counts the bytes that changed.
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
  MapBytes(s, start, [&](uint8_t c) { return CaseOf(registry, c, codePage, accented, upper); });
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

void ToLowerString(const TCodePageTable* registry, DString& s, int32_t codePage, bool includeFirst,
                   bool accented) {
  if (s.IsEmpty()) return;
  int32_t start = 0;
  if (!includeFirst) {
    // The first UTF-8 character may take several bytes: a leading two-byte letter puts start at 2,
    // where 1 would land inside it. The empty string has already returned, so there is a character
    // to decode.
    start = codePage == kUtf8 ? DecodeUtf8Char(s.Text(), s.Length()).length : 1;
  }
  ChangeCase(registry, s, codePage, start, accented, false);
}

uint8_t SimplifyChar(const TCodePageTable* registry, uint8_t c, int32_t codePage, bool asciiOnly) {
  int32_t recorded =
      FromRecord(registry, codePage, asciiOnly ? RecordMap::kPlainAscii : RecordMap::kPlain, c);
  if (recorded >= 0) return static_cast<uint8_t>(recorded);
  // Unlike CaseOf there is no ASCII shortcut, so without a record even ASCII bytes are looked up
  // in the rule table.
  const ByteCaseRules& rules = ByteCaseRulesOf(CaseRuleSetOf(codePage));
  return (asciiOnly ? rules.plainAscii : rules.plain)[c];
}

void SimplifyChar(const TCodePageTable* registry, char* c, int32_t codePage, bool asciiOnly) {
  *c = static_cast<char>(SimplifyChar(registry, static_cast<uint8_t>(*c), codePage, asciiOnly));
}

bool SimplifyString(const TCodePageTable* registry, DString& s, int32_t codePage, bool asciiOnly) {
  if (s.IsEmpty()) return false;
  if (codePage == kUtf8) return MapUtf8InPlace(s, 0, asciiOnly ? Utf8PlainAscii : Utf8Plain) > 0;
  // MapBytes counts only bytes that differ, so a text that is already plain gives false.
  return MapBytes(s, 0, [&](uint8_t c) { return SimplifyChar(registry, c, codePage, asciiOnly); }) >
         0;
}

bool AppendSpecialLetters(DString& s, int32_t codePage) {
  CaseRuleSet set = CaseRuleSetOf(codePage);
  if (set == CaseRuleSet::kWestern) {
    auto expand = codePage == kUtf8 ? Utf8SpecialLetters : WesternSpecialLetters;
    // Only ASCII letters expand, and no byte of a UTF-8 sequence is one, so bytes serve both.
    std::string work;
    // The expansions are gathered first, because appending to s inside the loop would lengthen the
    // text being walked and could move it.
    for (const char* p = s.Text(); *p != '\0'; ++p) work += expand(*p);
    s.AppendText(work.c_str());
  }
  // Tells whether the string holds text, not whether letters were added.
  return !s.IsEmpty();
}
