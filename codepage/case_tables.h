// The built-in case and letter tables: 256-byte maps for the four code page rule sets, the
// code point maps of the UTF-8 rules, and the special-letter expansions. Kept apart from the
// walkers in case_rules.cc so the values can be read and checked on their own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

enum class CaseRuleSet { kWestern, kTurkish, kHebrew, kArabic };

// Turkish 1254, Hebrew 1255, Arabic 1256; every other code page takes the Western rules.
CaseRuleSet CaseRuleSetOf(int32_t codePage);

struct ByteCaseRules {
  // Accented upper and lower case of the upper half (ASCII bytes map to themselves here; their
  // case comes from the C-locale rules first).
  std::array<uint8_t, 256> upper;
  std::array<uint8_t, 256> lower;
  // Simplification: the punctuation-to-space variant and the ASCII-only variant.
  std::array<uint8_t, 256> plain;
  std::array<uint8_t, 256> plainAscii;
};

const ByteCaseRules& ByteCaseRulesOf(CaseRuleSet set);

struct CodePointMap {
  uint16_t from;
  uint16_t to;
};

// Sorted by `from`. Simplification maps to an ASCII letter.
extern const std::span<const CodePointMap> kUtf8Upper;
extern const std::span<const CodePointMap> kUtf8Lower;
extern const std::span<const CodePointMap> kUtf8Plain;

// The mapped code point, or `codePoint` when the map does not hold it.
uint32_t MapCodePoint(std::span<const CodePointMap> map, uint32_t codePoint);

// The letters special letters simplify to, and what each expands to: bytes of the Western rule
// set, or UTF-8 text.
std::string_view WesternSpecialLetters(char letter);
std::string_view Utf8SpecialLetters(char letter);
