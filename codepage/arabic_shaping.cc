// Shaping over the form table. The inverse map (form to base) is derived from the same table
// once, so normalisation and shaping can never disagree about which form belongs to which letter.
#include "codepage/arabic_shaping.h"

#include <algorithm>
#include <array>

#include "codepage/arabic_forms_table.h"

namespace {

// Turns Arabic letters into presentation forms and back by index arithmetic over one form table.
// NormalizeArabicForms has to run before ShapeArabic on text that may hold presentation forms,
// since those have no base index and shaping passes them over. ShapeArabic asks the joining sets
// about both neighbours, and ArabicContextualForm picks the form from the answers.
constexpr char16_t kFormsFirst = 0xFE80;
constexpr char16_t kFormsLast = 0xFEF4;
constexpr char16_t kMaksuraInitial = 0xFBE8;
constexpr char16_t kMaksuraMedial = 0xFBE9;
constexpr char16_t kAlefMaksura = 0x0649;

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

bool Contains(const char16_t* set, int count, char16_t unit) {
  return std::find(set, set + count, unit) != set + count;
}

}  // namespace

int32_t ArabicBaseIndex(char16_t unit) {
  if (unit >= 0x0621 && unit <= 0x063A) return unit - 0x0621;
  if (unit >= 0x0641 && unit <= 0x064A) return unit - 0x0641 + 26;
  return -1;
}

bool ArabicJoinsFollowing(char16_t unit) {
  return Contains(kArabicDualJoining, kArabicDualJoiningCount, unit);
}

bool ArabicCanBeJoined(char16_t unit) {
  return ArabicJoinsFollowing(unit) ||
         Contains(kArabicRightJoining, kArabicRightJoiningCount, unit);
}

char16_t ArabicContextualForm(char16_t base, bool joinedBefore, bool joinableAfter) {
  int32_t index = ArabicBaseIndex(base);
  if (index < 0) return base;
  const ArabicForms& forms = kArabicForms[index];
  if (joinedBefore) return joinableAfter ? forms.medial : forms.final;
  return joinableAfter ? forms.initial : forms.isolated;
}

void NormalizeArabicForms(char16_t* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    char16_t unit = text[i];
    if (unit >= kFormsFirst && unit <= kFormsLast) {
      char16_t base = FormBases()[unit - kFormsFirst];
      // Zero marks a unit that no letter in the table claims; it stays as it is.
      if (base != 0) text[i] = base;
    } else if (unit == kMaksuraInitial || unit == kMaksuraMedial) {
      text[i] = kAlefMaksura;
    }
  }
}

void ShapeArabic(char16_t* text, int32_t length) {
  // The left neighbour is judged as it was before this pass replaced it.
  char16_t previous = 0;
  for (int32_t i = 0; i < length; ++i) {
    char16_t unit = text[i];
    if (ArabicBaseIndex(unit) >= 0) {
      bool joinedBefore = i > 0 && ArabicJoinsFollowing(previous);
      // The next unit has not been replaced yet, so it is read straight from the text; the bound
      // keeps the last letter from looking past length.
      bool joinableAfter = i < length - 1 && ArabicCanBeJoined(text[i + 1]);
      text[i] = ArabicContextualForm(unit, joinedBefore, joinableAfter);
    }
    previous = unit;
  }
}
