// Shaping over the form table. The inverse map (form to base) and the joining classes are derived
// from the same tables once, so normalisation and shaping can never disagree about which form
// belongs to which letter, and each pass costs one range check per unit outside Arabic.
#include "codepage/arabic_shaping.h"

#include <array>

#include "codepage/arabic_forms_table.h"

namespace {

constexpr char16_t kFormsFirst = 0xFE80;
constexpr char16_t kFormsLast = 0xFEF4;
constexpr char16_t kMaksuraInitial = 0xFBE8;
constexpr char16_t kMaksuraMedial = 0xFBE9;
constexpr char16_t kAlefMaksura = 0x0649;
// Every letter of the joining sets and every base letter lies in U+0621..U+064A.
constexpr char16_t kLettersFirst = 0x0621;
constexpr char16_t kLettersLast = 0x064A;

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

// The joining class bits of each unit U+0621..U+064A.
const std::array<uint8_t, kLettersLast - kLettersFirst + 1>& JoiningClasses() {
  static const auto classes = [] {
    std::array<uint8_t, kLettersLast - kLettersFirst + 1> table{};
    for (char16_t letter : kArabicDualJoining) {
      table[letter - kLettersFirst] |= kJoinsFollowing | kCanBeJoined;
    }
    for (char16_t letter : kArabicRightJoining) table[letter - kLettersFirst] |= kCanBeJoined;
    return table;
  }();
  return classes;
}

bool IsLetterRange(char16_t unit) {
  return static_cast<char16_t>(unit - kLettersFirst) <= kLettersLast - kLettersFirst;
}

uint8_t JoiningClass(const std::array<uint8_t, kLettersLast - kLettersFirst + 1>& classes,
                     char16_t unit) {
  return IsLetterRange(unit) ? classes[unit - kLettersFirst] : 0;
}

}  // namespace

int32_t ArabicBaseIndex(char16_t unit) {
  if (unit >= 0x0621 && unit <= 0x063A) return unit - 0x0621;
  if (unit >= 0x0641 && unit <= 0x064A) return unit - 0x0641 + 26;
  return -1;
}

bool ArabicJoinsFollowing(char16_t unit) {
  return (JoiningClass(JoiningClasses(), unit) & kJoinsFollowing) != 0;
}

bool ArabicCanBeJoined(char16_t unit) {
  return (JoiningClass(JoiningClasses(), unit) & kCanBeJoined) != 0;
}

char16_t ArabicContextualForm(char16_t base, bool joinedBefore, bool joinableAfter) {
  int32_t index = ArabicBaseIndex(base);
  if (index < 0) return base;
  const ArabicForms& forms = kArabicForms[index];
  if (joinedBefore) return joinableAfter ? forms.medial : forms.final;
  return joinableAfter ? forms.initial : forms.isolated;
}

void NormalizeArabicForms(char16_t* text, int32_t length) {
  const auto& bases = FormBases();
  for (int32_t i = 0; i < length; ++i) {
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

void ShapeArabicBetween(char16_t* text, int32_t length, char16_t before, char16_t after) {
  const auto& classes = JoiningClasses();
  // The left neighbour is judged as it was before this pass replaced it.
  char16_t previous = before;
  for (int32_t i = 0; i < length; ++i) {
    char16_t unit = text[i];
    if (IsLetterRange(unit) && ArabicBaseIndex(unit) >= 0) {
      char16_t next = i + 1 < length ? text[i + 1] : after;
      bool joinedBefore = (JoiningClass(classes, previous) & kJoinsFollowing) != 0;
      bool joinableAfter = (JoiningClass(classes, next) & kCanBeJoined) != 0;
      text[i] = ArabicContextualForm(unit, joinedBefore, joinableAfter);
    }
    previous = unit;
  }
}
