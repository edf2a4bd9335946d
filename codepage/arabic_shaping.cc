// Shaping over the form table. The inverse map (form to base) and the joining classes are derived
// from the same tables once, so normalisation and shaping can never disagree about which form
// belongs to which letter, and each pass costs one range check per unit outside Arabic.
#include "codepage/arabic_shaping.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "codepage/arabic_forms_table.h"

namespace {

constexpr char16_t kFormsFirst = 0xFE80;
constexpr char16_t kFormsLast = 0xFEF4;
constexpr char16_t kMaksuraInitial = 0xFBE8;
constexpr char16_t kMaksuraMedial = 0xFBE9;
constexpr char16_t kAlefMaksura = 0x0649;
constexpr char kArabicLeads[] = {'\xD8', '\xD9', '\xEF'};

// U+0621..U+063A fill indexes 0..25 and U+0641 starts at 26, which leaves out the gap between
// them, tatweel U+0640 included. ArabicBaseIndex is the inverse.
char16_t BaseLetter(int32_t index) {
  return static_cast<char16_t>(index < 26 ? 0x0621 + index : 0x0641 + index - 26);
}

// Base letter of each unit U+FE80..U+FEF4.
const std::array<char16_t, kFormsLast - kFormsFirst + 1>& FormBases() {
  static const auto bases = [] {
    std::array<char16_t, kFormsLast - kFormsFirst + 1> table{};
    for (int32_t index = 0; index < kArabicBaseLetters; ++index) {
      const ArabicForms& forms = kArabicForms[index];
      for (char16_t form : {forms.isolated, forms.final, forms.initial, forms.medial}) {
        // Forms outside the range get no slot; NormalizeArabicForms handles U+FBE8 and U+FBE9
        // itself. A form repeated within a letter just writes the same base again.
        if (form >= kFormsFirst && form <= kFormsLast)
          table[form - kFormsFirst] = BaseLetter(index);
      }
    }
    return table;
  }();
  return bases;
}

constexpr uint8_t kJoinsFollowing = 1;
constexpr uint8_t kCanBeJoined = 2;
constexpr uint8_t kBaseLetter = 4;

// What shaping knows of each unit of U+0600..U+067F, and one more entry, empty, for every other
// unit: its joining class bits and, for a base letter, its four forms ordered by the form index
// (joinable after) * 2 + (joined before).
constexpr char16_t kClassesFirst = 0x0600;
constexpr size_t kClassesSize = 0x80;
struct LetterShapes {
  std::array<uint8_t, kClassesSize + 1> bits;
  std::array<std::array<char16_t, 4>, kClassesSize + 1> forms;
};

const LetterShapes& Shapes() {
  static const LetterShapes shapes = [] {
    LetterShapes table{};
    for (char16_t letter : kArabicDualJoining) {
      table.bits[letter - kClassesFirst] |= kJoinsFollowing | kCanBeJoined;
    }
    for (char16_t letter : kArabicRightJoining) table.bits[letter - kClassesFirst] |= kCanBeJoined;
    for (int32_t index = 0; index < kArabicBaseLetters; ++index) {
      const ArabicForms& forms = kArabicForms[index];
      size_t entry = BaseLetter(index) - kClassesFirst;
      table.bits[entry] |= kBaseLetter;
      table.forms[entry] = {forms.isolated, forms.final, forms.initial, forms.medial};
    }
    return table;
  }();
  return shapes;
}

// The entry of a unit: its own within the range, the empty last one outside it.
size_t EntryOf(char16_t unit) {
  auto offset = static_cast<size_t>(static_cast<char16_t>(unit - kClassesFirst));
  return offset < kClassesSize ? offset : kClassesSize;
}

}  // namespace

int32_t ArabicBaseIndex(char16_t unit) {
  if (unit >= 0x0621 && unit <= 0x063A) return unit - 0x0621;
  if (unit >= 0x0641 && unit <= 0x064A) return unit - 0x0641 + 26;
  return -1;
}

bool ArabicJoinsFollowing(char16_t unit) {
  return (Shapes().bits[EntryOf(unit)] & kJoinsFollowing) != 0;
}

bool ArabicCanBeJoined(char16_t unit) {
  return (Shapes().bits[EntryOf(unit)] & kCanBeJoined) != 0;
}

char16_t ArabicContextualForm(char16_t base, bool joinedBefore, bool joinableAfter) {
  int32_t index = ArabicBaseIndex(base);
  if (index < 0) return base;
  const ArabicForms& forms = kArabicForms[index];
  if (joinedBefore) return joinableAfter ? forms.medial : forms.final;
  return joinableAfter ? forms.initial : forms.isolated;
}

// Text in other scripts, which shares pieces with Arabic text, passes a block of units per check:
// a fixed count of range tests that the compiler makes vector code of.
constexpr int32_t kBlock = 16;

template <char16_t kFirst, char16_t kLast>
bool BlockHoldsRange(const char16_t* units) {
  uint16_t found = 0;
  for (int32_t k = 0; k < kBlock; ++k) {
    found |= static_cast<char16_t>(units[k] - kFirst) <= kLast - kFirst ? 0xFFFF : 0;
  }
  return found != 0;
}

void NormalizeArabicForms(char16_t* text, int32_t length) {
  const auto& bases = FormBases();
  for (int32_t i = 0; i < length; ++i) {
    // U+FBE8..U+FEF4 holds every form this pass changes.
    if (i % kBlock == 0 && i + kBlock <= length &&
        !BlockHoldsRange<kMaksuraInitial, kFormsLast>(text + i)) {
      i += kBlock - 1;
      continue;
    }
    char16_t unit = text[i];
    if (unit >= kFormsFirst && unit <= kFormsLast) {
      char16_t base = bases[unit - kFormsFirst];
      if (base != 0) text[i] = base;
    } else if (unit == kMaksuraInitial || unit == kMaksuraMedial) {
      text[i] = kAlefMaksura;
    }
  }
}

void ShapeArabic(char16_t* text, int32_t length) {
  ShapeArabicBetween(text, length, 0, 0);
}

// Without branches on the letters, whose pattern in real text no predictor learns.
void ShapeArabicBetween(char16_t* text, int32_t length, char16_t before, char16_t after) {
  const LetterShapes& shapes = Shapes();
  // The left neighbour is judged as it was before this pass replaced it.
  uint8_t previousBits = shapes.bits[EntryOf(before)];
  for (int32_t i = 0; i < length; ++i) {
    // A block without a unit of U+0600..U+067F changes nothing and joins nothing after it.
    if (i % kBlock == 0 && i + kBlock <= length &&
        !BlockHoldsRange<kClassesFirst, kClassesFirst + kClassesSize - 1>(text + i)) {
      i += kBlock - 1;
      previousBits = 0;
      continue;
    }
    char16_t unit = text[i];
    char16_t next = i + 1 < length ? text[i + 1] : after;
    size_t entry = EntryOf(unit);
    uint8_t bits = shapes.bits[entry];
    size_t form = (previousBits & kJoinsFollowing) | (shapes.bits[EntryOf(next)] & kCanBeJoined);
    char16_t shaped = shapes.forms[entry][form];
    text[i] = (bits & kBaseLetter) != 0 ? shaped : unit;
    previousBits = bits;
  }
}

bool Utf8MayHoldArabic(const char* text, size_t length) {
  if (length == 0) return false;
  return std::any_of(std::begin(kArabicLeads), std::end(kArabicLeads),
                     [&](char lead) { return std::memchr(text, lead, length) != nullptr; });
}
