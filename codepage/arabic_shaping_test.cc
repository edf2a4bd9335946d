// Tests of the Arabic presentation-form table and shaping against the Unicode data files.
#include "codepage/arabic_shaping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codepage/arabic_forms_table.h"
#include "testing/test_support.h"

namespace {

// Checks the form table, the joining sets and the two passes against expectations parsed from
// Unicode data files, with hand-written values where the library departs from them.
// FormsFromUnicodeData and JoiningTypes read their file anew on each call and return maps keyed by
// base letter, which the table tests look up through BaseOf. A file that cannot be opened fails
// the test but does not stop it, so mismatches from an empty map may follow.
struct DerivedForms {
  std::map<std::string, char16_t> byTag;  // "isolated", "final", "initial", "medial"
};

// Each base letter's presentation forms, read from UnicodeData's compatibility decompositions.
std::map<char16_t, DerivedForms> FormsFromUnicodeData() {
  std::ifstream file(TestDataPath("unicode/UnicodeData-subset.txt"));
  EXPECT_TRUE(file.good());
  std::map<char16_t, DerivedForms> forms;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ';');) fields.push_back(field);
    // Field 5 holds the decomposition. Only a tagged one such as "<initial> 0628" can name a
    // contextual form, so untagged ones and short lines are skipped.
    if (fields.size() < 6 || fields[5].empty() || fields[5][0] != '<') continue;
    auto code = static_cast<char16_t>(std::stoul(fields[0], nullptr, 16));
    // Keeps to the block Arabic Presentation Forms-B. U+FBE8 and U+FBE9 lie outside it and are not
    // collected, which is one reason U+0649 is tested separately.
    if (code < 0xFE70 || code > 0xFEFC) continue;
    std::string tag = fields[5].substr(1, fields[5].find('>') - 1);
    // Adding 2 steps over the bracket and the space after it, so "<initial> 0628" gives the tag
    // "initial" and the base "0628".
    std::string base = fields[5].substr(fields[5].find('>') + 2);
    if (base.find(' ') != std::string::npos) continue;  // ligatures
    forms[static_cast<char16_t>(std::stoul(base, nullptr, 16))].byTag[tag] = code;
  }
  return forms;
}

// Joining types (R, D, U, ...) from ArabicShaping.txt.
std::map<char16_t, char> JoiningTypes() {
  std::ifstream file(TestDataPath("unicode/ArabicShaping.txt"));
  EXPECT_TRUE(file.good());
  std::map<char16_t, char> types;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t first = line.find(';');
    size_t second = line.find(';', first + 1);
    // The type is the third field: in a line such as "0628; BEH; D; BEH" the text after the second
    // semicolon is " D; BEH", and its first character once the leading space is gone is 'D'.
    std::string type = line.substr(second + 1);
    type.erase(0, type.find_first_not_of(' '));
    types[static_cast<char16_t>(std::stoul(line.substr(0, first), nullptr, 16))] = type[0];
  }
  return types;
}

char16_t BaseOf(int index) {
  return static_cast<char16_t>(index < 26 ? 0x0621 + index : 0x0641 + index - 26);
}

TEST(ArabicForms, TheTableIsTheUnicodePresentationFormsOfEachLetter) {
  std::map<char16_t, DerivedForms> derived = FormsFromUnicodeData();
  std::map<char16_t, char> joining = JoiningTypes();
  // These letters break the pattern checked below: U+0621 joins nothing, U+0629 has its isolated
  // form as medial, and U+0649 takes its initial and medial forms from outside the collected
  // range. TheNamedExceptions pins their values.
  const std::set<char16_t> exceptions = {0x0621, 0x0629, 0x0649};
  for (int index = 0; index < kArabicBaseLetters; ++index) {
    char16_t base = BaseOf(index);
    SCOPED_TRACE(static_cast<int>(base));
    if (exceptions.count(base) != 0) continue;
    std::map<std::string, char16_t>& tags = derived[base].byTag;
    const ArabicForms& forms = kArabicForms[index];
    // A tag absent from the data reads as 0 through operator[], so a form missing there shows up
    // as a mismatch.
    EXPECT_EQ(forms.isolated, tags["isolated"]);
    EXPECT_EQ(forms.final, tags["final"]);
    if (joining[base] == 'D') {
      EXPECT_EQ(forms.initial, tags["initial"]);
      EXPECT_EQ(forms.medial, tags["medial"]);
    } else {
      ASSERT_EQ(joining[base], 'R');  // joins only the preceding letter
      // A right-joining letter has only two shapes. The table repeats them so that a joinable
      // following letter makes no difference to the form chosen.
      EXPECT_EQ(forms.initial, forms.isolated);
      EXPECT_EQ(forms.medial, forms.final);
    }
  }
}

TEST(ArabicForms, TheNamedExceptions) {
  auto forms = [](char16_t base) { return kArabicForms[ArabicBaseIndex(base)]; };
  ArabicForms hamza = forms(0x0621);
  EXPECT_EQ(hamza.isolated, 0xFE80);
  EXPECT_EQ(hamza.final, 0xFE80);
  EXPECT_EQ(hamza.initial, 0xFE80);
  EXPECT_EQ(hamza.medial, 0xFE80);
  ArabicForms tehMarbuta = forms(0x0629);
  EXPECT_EQ(tehMarbuta.isolated, 0xFE93);
  EXPECT_EQ(tehMarbuta.final, 0xFE94);
  EXPECT_EQ(tehMarbuta.initial, 0xFE93);
  EXPECT_EQ(tehMarbuta.medial, 0xFE93);
  ArabicForms alefMaksura = forms(0x0649);
  EXPECT_EQ(alefMaksura.isolated, 0xFEEF);
  EXPECT_EQ(alefMaksura.final, 0xFEF0);
  EXPECT_EQ(alefMaksura.initial, 0xFBE8);
  EXPECT_EQ(alefMaksura.medial, 0xFBE9);
  ArabicForms yehHamza = forms(0x0626);
  EXPECT_EQ(yehHamza.isolated, 0xFE89);
  EXPECT_EQ(yehHamza.medial, 0xFE8C);
}

TEST(ArabicForms, JoiningSetsAgreeWithArabicShapingExceptForTheLibrarysChoices) {
  std::map<char16_t, char> joining = JoiningTypes();
  for (int index = 0; index < kArabicBaseLetters; ++index) {
    char16_t base = BaseOf(index);
    SCOPED_TRACE(static_cast<int>(base));
    char type = joining[base];
    // U+0626 and U+0649 are dual-joining in Unicode but not in the library's sets; U+0621 joins
    // nothing.
    if (base == 0x0626) {
      EXPECT_FALSE(ArabicCanBeJoined(base));
    } else if (base == 0x0649) {
      EXPECT_TRUE(ArabicCanBeJoined(base));
      EXPECT_FALSE(ArabicJoinsFollowing(base));
    } else {
      EXPECT_EQ(ArabicJoinsFollowing(base), type == 'D');
      EXPECT_EQ(ArabicCanBeJoined(base), type == 'D' || type == 'R');
    }
  }
}

TEST(ArabicShaping, NormalisationTakesEveryFormBackToItsLetter) {
  std::map<char16_t, DerivedForms> derived = FormsFromUnicodeData();
  for (const auto& [base, forms] : derived) {
    for (const auto& [tag, form] : forms.byTag) {
      // U+FEF5 and above are lam-alef ligatures, which normalisation leaves alone.
      if (form > 0xFEF4) continue;
      char16_t unit = form;
      NormalizeArabicForms(&unit, 1);
      EXPECT_EQ(unit, base) << tag << " " << static_cast<int>(form);
    }
  }
  char16_t maksura[] = {0xFBE8, 0xFBE9, 0xFEF5, 0x0041};
  NormalizeArabicForms(maksura, 4);
  EXPECT_EQ(std::u16string(maksura, 4), u"\u0649\u0649\uFEF5A");  // ligatures stay
}

TEST(ArabicShaping, EachLetterTakesTheFormItsNeighboursCallFor) {
  struct Case {
    std::u16string text;
    std::u16string shaped;
  };
  // In the case with U+0649, the middle letter is joined by the first beh and followed by a
  // joinable one, so it turns medial, U+FBE9. It does not itself join what follows, so the last
  // beh stays isolated, U+FE8F.
  const Case cases[] = {
      {u"\u0628\u0628\u0628", u"\uFE91\uFE92\uFE90"},  // beh: initial, medial, final
      {u"\u0628", u"\uFE8F"},
      {u"\u0627\u0628", u"\uFE8D\uFE8F"},  // alef does not join the following letter
      {u"\u0628\u0627\u0628", u"\uFE91\uFE8E\uFE8F"},
      {u"\u0628 \u0628", u"\uFE8F \uFE8F"},
      {u"\u0644\u0640\u0644", u"\uFEDD\u0640\uFEDD"},  // tatweel is no letter of the sets
      {u"\u0628\u0621", u"\uFE8F\uFE80"},
      {u"\u0628\u0649\u0628", u"\uFE91\uFBE9\uFE8F"},
      {u"\u0628\u0629", u"\uFE91\uFE94"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    ShapeArabic(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(text, c.shaped);
  }
}

// The shaping pass as it was first written, over the letter sets as lists: the reference for
// the pass over joining classes.
void ReferenceShape(char16_t* text, int32_t length) {
  auto in = [](const char16_t* set, int count, char16_t unit) {
    return std::find(set, set + count, unit) != set + count;
  };
  auto joinsFollowing = [&](char16_t unit) {
    return in(kArabicDualJoining, kArabicDualJoiningCount, unit);
  };
  auto canBeJoined = [&](char16_t unit) {
    return joinsFollowing(unit) || in(kArabicRightJoining, kArabicRightJoiningCount, unit);
  };
  const std::u16string before(text, static_cast<size_t>(length));
  for (size_t i = 0; i < before.size(); ++i) {
    if (ArabicBaseIndex(before[i]) < 0) continue;
    bool joinedBefore = i > 0 && joinsFollowing(before[i - 1]);
    bool joinableAfter = i + 1 < before.size() && canBeJoined(before[i + 1]);
    text[i] = ArabicContextualForm(before[i], joinedBefore, joinableAfter);
  }
}

TEST(ArabicShaping, EqualsTheReferenceOverEveryThreeUnitsAndInPieces) {
  // Every letter of the range, the units just outside it, a form, ASCII and NUL.
  std::u16string alphabet = u"\u0000A\u0620\u064B\uFE91";
  for (char16_t unit = 0x0621; unit <= 0x064A; ++unit) alphabet += unit;
  for (char16_t a : alphabet) {
    for (char16_t b : alphabet) {
      for (char16_t c : alphabet) {
        std::u16string text = {a, b, c};
        std::u16string expected = text;
        ReferenceShape(expected.data(), 3);
        std::u16string whole = text;
        ShapeArabic(whole.data(), 3);
        ASSERT_EQ(whole, expected);
        // The middle unit alone, between its neighbours.
        std::u16string middle = text.substr(1, 1);
        ShapeArabicBetween(middle.data(), 1, a, c);
        ASSERT_EQ(middle[0], expected[1]);
      }
    }
  }
}

// Long texts of Arabic words between runs of other scripts (which the passes skip a block at a
// time), against the reference and against each unit normalised on its own.
TEST(ArabicShaping, LongMixedTextsEqualTheReference) {
  std::mt19937 random(5);
  std::u16string arabic = u"\u0628\u0627\u0644\u0629 \uFE91\uFBE9";
  for (char16_t unit = 0x0621; unit <= 0x064A; ++unit) arabic += unit;
  const std::u16string other = u"abc \u4E00\u3002\uFF0C\u0416\uFEF5";
  for (int text = 0; text < 200; ++text) {
    std::u16string units;
    while (units.size() < 600) {
      const std::u16string& from = random() % 2 == 0 ? arabic : other;
      for (size_t n = random() % 40; n > 0; --n) units += from[random() % from.size()];
    }
    std::u16string normalized = units;
    for (char16_t& unit : normalized) NormalizeArabicForms(&unit, 1);
    std::u16string whole = units;
    NormalizeArabicForms(whole.data(), static_cast<int32_t>(whole.size()));
    ASSERT_EQ(whole, normalized);
    std::u16string expected = normalized;
    ReferenceShape(expected.data(), static_cast<int32_t>(expected.size()));
    ShapeArabic(whole.data(), static_cast<int32_t>(whole.size()));
    ASSERT_EQ(whole, expected);
  }
}

}  // namespace
