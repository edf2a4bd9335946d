// Tests of the formatter: conversions, flags and modifiers, and differentials against snprintf
// and against the reference formatter.
#include "text/format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "testing/oracles/format_oracle.h"

namespace {

// The whole output, NUL bytes of %c included; also checks the count against the string.
template <class... Args>
std::string Formatted(const char* format, Args... args) {
  // The byte count bounds the returned string because a %c of 0 puts a NUL inside the output.
  // Length() may then be smaller than the count, so the check is "at least" and not "equal".
  DString s;
  int32_t length = Format(s, format, args...);
  EXPECT_GE(length, s.Length());
  return std::string(s.Text(), static_cast<size_t>(length));
}

// Both strings are built while a table is being initialised, so all Format calls of a table have
// run before its first row is compared.
struct Case {
  std::string got;
  std::string expected;
  const char* label;
};

// EXPECT_EQ lets the remaining rows run after a mismatch, and the label tells which one failed.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.label;
}

// Rows worth tracing: in "%#06x" the prefix counts towards the width, so 255 becomes "0x" plus
// four digits. In "%+.0d" a zero loses its digit but keeps its sign. A '*' width of -4 means left
// alignment in 4 columns, while a '*' precision of -1 means no precision at all.
TEST(Format, FlagsWidthsAndPrecisionOfIntegers) {
  ExpectCases({
      {Formatted("%05d", -42), "-0042", "%05d -42"},
      {Formatted("%+d", 5), "+5", "%+d 5"},
      {Formatted("% d", 5), " 5", "% d 5"},
      {Formatted("%+ d", 5), "+5", "%+ d 5"},
      {Formatted("% +d", 5), "+5", "% +d 5"},
      {Formatted("%+d", -5), "-5", "%+d -5"},
      {Formatted("%'d", 1234567), "1234567", "apostrophe ignored"},
      {Formatted("%.3d", 7), "007", "%.3d 7"},
      {Formatted("%5.3d|", 7), "  007|", "%5.3d 7"},
      {Formatted("%-5d|", 7), "7    |", "%-5d 7"},
      {Formatted("%.0d", 0), "", "%.0d 0"},
      {Formatted("%+.0d", 0), "+", "%+.0d 0"},
      {Formatted("%5.0d", 0), "     ", "%5.0d 0"},
      {Formatted("%#x", 255), "0xff", "%#x 255"},
      {Formatted("%#06x", 255), "0x00ff", "%#06x 255"},
      {Formatted("%#X", 255), "0XFF", "%#X 255"},
      {Formatted("%#x", 0), "0", "%#x 0"},
      {Formatted("%#o", 8), "010", "%#o 8"},
      {Formatted("%#o", 0), "0", "%#o 0"},
      {Formatted("%*d|", -4, 7), "7   |", "negative * width"},
      {Formatted("%.*d", -1, 7), "7", "negative * precision"},
      {Formatted("%*.*d|", 6, 3, -7), "  -007|", "* width and precision"},
      {Formatted("%i", -12), "-12", "%i"},
      {Formatted("%.000000005d", 7), "00007", "nine-digit precision"},
      {Formatted("%.0000000005d", 7), "00007", "ten-digit precision, leading zeros"},
      {Formatted("%000000000005d", 7), "00007", "zeros before a width are flags"},
  });
}

// 676 / 26 is 26, one past 'Z', which gives '['; the remainder 0 gives 'A'. In the 'h' row the
// value 65563 stays whole: 65563 / 26 is 2521, cut to one byte by the cast, and the remainder 17
// gives 'R'. Narrowed to 16 bits it would be 27 and read "BB".
TEST(Format, TwoLetterNumbers) {
  ExpectCases({
      {Formatted("%a", 0), "AA", "%a 0"},
      {Formatted("%a", 27), "BB", "%a 27"},
      {Formatted("%a", 25), "AZ", "%a 25"},
      {Formatted("%a", 675), "ZZ", "%a 675"},
      {Formatted("%a", 676), "[A", "676 goes past Z"},
      {Formatted("%4a", 0), "  AA", "%4a 0"},
      {Formatted("%04a", 0), "00AA", "%04a 0"},
      {Formatted("%5.2a|", 28), "   BC|", "%5.2a 28"},
      {Formatted("%ha", 65536 + 27), std::string{static_cast<char>('A' + 65563 / 26), 'R'},
       "'h' does not narrow %a"},
  });
}

// The arguments are plain 32-bit values even under "%lld", since a wider read would take the wrong
// slot and upset the ones after it. With 'h' in effect 70000 would print as 4464, so the last row
// shows that %D takes the whole value.
TEST(Format, LengthModifiersTakeOne32BitSlot) {
  ExpectCases({
      {Formatted("%lld|%ld|%d", -1, INT32_MIN, 3), "-1|-2147483648|3", "ll, l"},
      {Formatted("%D", -1), "-1", "%D"},
      {Formatted("%U|%lu", UINT32_MAX, UINT32_MAX), "4294967295|4294967295", "%U as %lu"},
      {Formatted("%O|%lo", 8u, 8u), "10|10", "%O as %lo"},
      {Formatted("%lx|%llX", 0xDEADBEEFu, 0xDEADBEEFu), "deadbeef|DEADBEEF", "l and ll hex"},
      {Formatted("%hD", 70000), "70000", "%D overrides 'h'"},
  });
}

// 40000 has bit 15 set, so it reads as 40000 - 65536 = -25536 and gets no '+'. The low 16 bits of
// 65536 are zero, so the rules for a zero value apply: no digits at precision 0, and no 0x prefix
// under '#'.
TEST(Format, HalfModifierNarrowsBeforeSignAndZeroAreSeen) {
  ExpectCases({
      {Formatted("%+hd", 40000), "-25536", "%+hd 40000"},
      {Formatted("%hd", 65535), "-1", "%hd 65535"},
      {Formatted("%hu", 65536), "0", "%hu 65536"},
      {Formatted("%.0hu", 65536), "", "narrowed to zero, precision 0"},
      {Formatted("%#hx", 65536), "0", "no 0x for a narrowed zero"},
      {Formatted("%hx", -1), "ffff", "%hx -1"},
  });
}

// The expected text for "a%cb" is given an explicit length of 3, because a std::string built from
// the bare literal would end at the NUL.
TEST(Format, CharactersAndTexts) {
  const char* none = nullptr;
  ExpectCases({
      {Formatted("%s", none), "", "null %s"},
      {Formatted("%5s", none), "     ", "%5s null"},
      {Formatted("%.2s", "abc"), "ab", "%.2s"},
      {Formatted("%.0s", "abc"), "", "%.0s"},
      {Formatted("%.9s", "abc"), "abc", "precision past the NUL"},
      {Formatted("%-4s|", "ab"), "ab  |", "%-4s"},
      {Formatted("%05s", "ab"), "   ab", "no zeros for texts"},
      {Formatted("%c", 65), "A", "%c 65"},
      {Formatted("%3c|%-3c|", 'x', 'y'), "  x|y  |", "%c widths"},
      {Formatted("a%cb", 0), std::string("a\0b", 3), "%c 0 counted"},
      {Formatted("%5%"), "    %", "%5% padded"},
      {Formatted("%-3%|"), "%  |", "%-3%"},
      {Formatted("100%%"), "100%", "%%"},
  });
}

// An unknown letter consumes the flags, width and precision before it without using them. Only one
// 'h' is taken as a modifier, so the second is read as an unknown conversion and written out.
TEST(Format, UnknownConversionsAndUnfinishedFormats) {
  ExpectCases({
      {Formatted("%y"), "y", "%y"},
      {Formatted("%-8y|"), "y|", "%-8y"},
      {Formatted("%08.3y|"), "y|", "flags, width and precision dropped"},
      {Formatted("%hh"), "h", "second h is the conversion"},
      {Formatted("ab%"), "ab", "lone % at the end"},
      {Formatted("ab%-08"), "ab", "% and flags at the end"},
      {Formatted("ab%5.3l"), "ab", "% and a modifier at the end"},
  });
}

// A pointer takes all the digits of its width: 8 on the 32-bit device, 16 on a 64-bit host.
TEST(Format, PointersAreUpperCaseDigitsOfTheirFullWidth) {
  // Pads with leading zeros to two digits per byte of a pointer, so "1234ABCD" gains eight zeros
  // where pointers have 64 bits. The digits passed in must not exceed that width, or the unsigned
  // subtraction wraps.
  auto full = [](const std::string& digits) {
    return std::string(2 * sizeof(void*) - digits.size(), '0') + digits;
  };
  ExpectCases({
      {Formatted("%p", reinterpret_cast<void*>(0x1234abcdULL)), full("1234ABCD"), "%p"},
      {Formatted("%p", static_cast<void*>(nullptr)), full(""), "null %p"},
      {Formatted("%.0p|", static_cast<void*>(nullptr)), "|", "null %p, precision 0"},
      {Formatted("%20p|", reinterpret_cast<void*>(0xFFULL)),
       std::string(20 - 2 * sizeof(void*), ' ') + full("FF") + "|", "width"},
      {Formatted("%lp", reinterpret_cast<void*>(0x10ULL)), full("10"), "'l' dropped"},
  });
}

TEST(Format, ReplacesContentKeepsTagAndCountsBytes) {
  // The starting text is longer than the output, so bytes left over from it would show up in the
  // comparison.
  DString s("previous text that is longer");
  s.SetCodePage(1252);
  s.SetDecimals(3);
  EXPECT_EQ(Format(s, "%d-%s", 12, "ab"), 5);
  EXPECT_STREQ(s.Text(), "12-ab");
  EXPECT_EQ(s.CodePage(), 1252);
  EXPECT_EQ(s.Decimals(), 3);

  EXPECT_EQ(Format(s, nullptr), 0);
  EXPECT_STREQ(s.Text(), "");

  DString fresh;
  // Each 300-column field holds one letter and 299 spaces, and the bar makes 601 bytes. The
  // letters meet in the middle because the first field is right-aligned and the second
  // left-aligned.
  EXPECT_EQ(Format(fresh, "%300s%-300s|", "a", "b"), 601);
  EXPECT_EQ(fresh.Length(), 601);
  EXPECT_EQ(std::string(fresh.Text()), std::string(299, ' ') + "ab" + std::string(299, ' ') + "|");
}

TEST(Format, ArgumentsMayPointIntoTheTarget) {
  DString s("abcdefghij");
  // The output outgrows the block, which must not move before the last argument is read.
  EXPECT_EQ(
      Format(s, "x%s%s%s%s%s%s", s.Text(), s.Text(), s.Text(), s.Text(), s.Text(), s.Text() + 5),
      56);
  // Built from literals, since the text that supplied the arguments has been replaced by now. The
  // count is 1 + 5 * 10 + 5 = 56.
  std::string expected = "x";
  for (int i = 0; i < 5; ++i) expected += "abcdefghij";
  EXPECT_EQ(std::string(s.Text()), expected + "fghij");
}

TEST(Format, HugeWidthsAndPrecisionsAreReportedNotOverrun) {
  // The same target serves all the formats in the loop, so a failed call that changed the text
  // would also upset the formats after it.
  DString s("keep");
  for (const char* format :
       {"%2147483647d", "%99999999999999999999d", "%.2147483647x", "%-2147483647c", "%*d"}) {
    SCOPED_TRACE(format);
    // For "%*d" the INT32_MIN is the width: it asks for left alignment, and its magnitude does not
    // fit in an int32_t, so negating it directly would overflow. The other formats print it as the
    // value and ignore the second argument.
    EXPECT_THROW(Format(s, format, INT32_MIN, 1), const char*);
    EXPECT_STREQ(s.Text(), "keep");
  }
  // A negative '*' precision counts as absent even at INT32_MIN, so no size is derived from it and
  // nothing is reported.
  EXPECT_EQ(Formatted("%.*d|", INT32_MIN, 7), "7|");
  EXPECT_EQ(Formatted("%100000d", 1).size(), 100000u);
}

// ---- Differential against the C library's snprintf ----

// Where this formatter writes other text than snprintf on purpose: the '0' flag of a number with
// a precision still pads with zeros after the sign or 0x (snprintf pads with spaces), and a null
// %s is empty (snprintf writes "(null)").
std::string ZerosAfterSign(std::string unpadded, int width, char letter) {
  // Number of leading bytes that must stay in front of the zeros. For -7 under "%06.3d" the
  // unpadded text is "-007"; one byte is skipped and two zeros go in, giving "-00007".
  size_t insertion = 0;
  if ((letter == 'd' || letter == 'i') && !unpadded.empty() &&
      (unpadded[0] == '-' || unpadded[0] == '+' || unpadded[0] == ' ')) {
    insertion = 1;
  } else if ((letter == 'x' || letter == 'X') && unpadded.size() >= 2 && unpadded[1] == letter) {
    insertion = 2;
  }
  // The comparison also guards the subtraction, which is unsigned and would wrap for a text
  // already wider than the field.
  if (static_cast<int>(unpadded.size()) < width) {
    unpadded.insert(insertion, static_cast<size_t>(width) - unpadded.size(), '0');
  }
  return unpadded;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// T must be the type that the conversion in the format expects, because the value goes straight
// into a variable argument list.
template <class T>
std::string Reference(const std::string& format, T value) {
  // snprintf returns the length it wanted to write, not what it stored, so outputs must stay below
  // 128 bytes for the copy to remain inside the buffer. The fields used with it here are at most
  // 13 wide.
  char buffer[128];
  int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  return std::string(buffer, static_cast<size_t>(n));
}
#pragma GCC diagnostic pop

// One conversion kept in pieces so it can be rebuilt without its '0' flag or its width. The
// precision includes its '.', which makes an empty string mean no precision, while "." means
// precision 0.
struct Conversion {
  std::string flags;
  std::string width;
  std::string precision;
  std::string modifier;
  char letter;
  // With flags "+0", width "6", precision ".4", modifier "h" and letter 'd' this gives "%+06.4hd",
  // and Text(false, false) gives "%+.4hd". Zeros are dropped from the flags alone, so those in a
  // precision survive.
  std::string Text(bool withZeroFlag = true, bool withWidth = true) const {
    std::string f = "%";
    for (char c : flags) {
      if (c != '0' || withZeroFlag) f += c;
    }
    return f + (withWidth ? width : "") + precision + modifier + letter;
  }
};

// Takes snprintf's text as it is unless a number has both '0' and a precision. Then snprintf
// formats without zero flag and width, and the zeros are added by hand. For "%06.4d" of -1,
// "-0001" becomes "-00001", where snprintf alone gives " -0001".
template <class T>
std::string Expected(const Conversion& conversion, T value) {
  bool number = conversion.letter != 'c' && conversion.letter != 's';
  bool zeroFlag = conversion.flags.find('0') != std::string::npos;
  bool left = conversion.flags.find('-') != std::string::npos;
  // '-' cancels '0' in both formatters, so left-aligned numbers need no adjustment.
  if (number && zeroFlag && !left && !conversion.precision.empty()) {
    // std::stoi throws on an empty string, so a missing width is turned into 0 first.
    int width = conversion.width.empty() ? 0 : std::stoi(conversion.width);
    return ZerosAfterSign(Reference(conversion.Text(false, false), value), width,
                          conversion.letter);
  }
  return Reference(conversion.Text(), value);
}

std::vector<std::string> FlagSets() {
  const std::string flags = "-+ #0";
  std::vector<std::string> sets;
  // Each of the five mask bits selects one flag, so the 32 masks give all subsets, starting with
  // the empty one. Mask 17 has bits 0 and 4 set and gives "-0".
  for (unsigned mask = 0; mask < 32; ++mask) {
    std::string set;
    for (unsigned bit = 0; bit < 5; ++bit) {
      if (mask & (1u << bit)) set += flags[bit];
    }
    sets.push_back(set);
  }
  return sets;
}

// The two values differ only where snprintf needs another argument, as for a null text. A failed
// ASSERT leaves just this helper: the caller's loops go on, and `checked` is not raised for that
// case.
template <class T>
void ExpectSameAsReference(const Conversion& conversion, T value, T reference, int& checked) {
  std::string got = Formatted(conversion.Text().c_str(), value);
  ASSERT_EQ(got, Expected(conversion, reference)) << conversion.Text();
  ++checked;
}

TEST(FormatDifferential, DigitsMatchSnprintfAroundEveryPowerOfTheBaseAndOnRandomValues) {
  std::vector<uint32_t> values = {0, UINT32_MAX};
  for (uint64_t base : {8u, 10u, 16u}) {
    // The power is 64 bits wide so that it can pass UINT32_MAX and end the loop; in 32 bits 16^8
    // would wrap to 0 and never end it. The neighbours power - 1 and power + 1 straddle the points
    // where the number of digits changes.
    for (uint64_t power = 1; power <= UINT32_MAX; power *= base) {
      for (uint64_t v : {power - 1, power, power + 1}) values.push_back(static_cast<uint32_t>(v));
    }
  }
  std::mt19937 random(5);
  // The growing shift spreads the values over all magnitudes, from 32 random bits down to a single
  // one. The fixed seed keeps a failure repeatable.
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<uint32_t>(random()) >> (i % 32));
  for (uint32_t value : values) {
    for (const char* format : {"%u", "%d", "%o", "%x", "%X", "%+d", "%#o", "%#X"}) {
      ASSERT_EQ(Formatted(format, value), Reference(format, value)) << format << " " << value;
    }
  }
}

TEST(FormatDifferential, MatchesSnprintfOverFlagsWidthsPrecisionsAndBoundaries) {
  const std::vector<std::string> widths = {"", "1", "6", "13"};
  const std::vector<std::string> precisions = {"", ".", ".0", ".1", ".4", ".12"};
  const std::vector<int32_t> numbers = {
      0, 1, -1, INT32_MIN, INT32_MAX, static_cast<int32_t>(UINT32_MAX), 40000, 8};
  const std::vector<int32_t> characters = {'A', 0, -1, ' '};
  const char* texts[] = {"", "a", "abcdef", nullptr};
  int checked = 0;
  for (const std::string& flags : FlagSets()) {
    for (const std::string& width : widths) {
      for (const std::string& precision : precisions) {
        for (char letter : std::string("diuoxX")) {
          for (const char* modifier : {"", "h"}) {
            Conversion conversion{flags, width, precision, modifier, letter};
            for (int32_t value : numbers) ExpectSameAsReference(conversion, value, value, checked);
          }
        }
        Conversion character{flags, width, precision, "", 'c'};
        for (int32_t value : characters) ExpectSameAsReference(character, value, value, checked);
        Conversion text{flags, width, precision, "", 's'};
        for (const char* value : texts) {
          // snprintf gets the empty text in place of null, which is what Format must treat a null
          // as.
          ExpectSameAsReference(text, value, value == nullptr ? "" : value, checked);
        }
      }
    }
  }
  // 32 flag sets, 4 widths and 6 precisions make 768 combinations, each with 96 number checks, 4
  // characters and 4 texts: 79872 in all. The total must be updated with the lists above.
  EXPECT_EQ(checked, 32 * 4 * 6 * (6 * 2 * 8 + 4 + 4));
}

// ---- Differential against the reference formatter (the earlier implementation) ----

// Arguments from a fixed list of 32-bit slots, taken in turn; texts and pointers are picked by a
// slot from a fixed set, which includes texts inside the target's own block.
class SlotArguments final : public FormatArguments {
 public:
  // The slots and the target are held by reference, so both must outlive this object.
  SlotArguments(const std::vector<int32_t>& slots, const DString& target, int32_t fieldLimit)
      : slots_(slots), target_(target), fieldLimit_(fieldLimit) {}
  int32_t Int() override { return Next(); }
  // The remainder keeps the sign of the slot, so negative '*' sizes are covered too. With a limit
  // of 64 the results run from -63 to 63. The limit must not be zero.
  int32_t FieldSize() override { return Next() % fieldLimit_; }
  const char* Text() override {
    static const char* const kTexts[] = {nullptr, "", "a", "text of some length", "\xC3\xA9\x80"};
    // The unsigned cast keeps the remainders below from being negative and so from indexing
    // outside the table. A slot of 4 picks the last text; a slot of 3 picks the target's text one
    // byte in.
    auto pick = static_cast<uint32_t>(Next());
    // One pick in three reads the target's text, from its start or a few bytes in.
    if (pick % 3 == 0) {
      // The offset is capped at the text's length, so a short target yields its closing NUL at
      // worst. The address is taken when the formatter asks, so it depends on the target's block
      // at that moment.
      return target_.Text() + std::min(pick / 3 % 4, static_cast<uint32_t>(target_.Length()));
    }
    return kTexts[pick % 5];
  }
  const void* Pointer() override {
    // Static, so both formatters are handed the same address and their %p digits can be compared.
    static const int kObject = 0;
    return (Next() & 1) != 0 ? &kObject : nullptr;
  }

 private:
  // Integers, sizes, texts and pointers all draw from this one sequence. A formatter that asked in
  // another order, or once too often, would therefore get different values and be caught.
  int32_t Next() { return slots_.empty() ? 0 : slots_[used_++ % slots_.size()]; }

  const std::vector<int32_t>& slots_;
  const DString& target_;
  int32_t fieldLimit_;
  size_t used_ = 0;
};

// Capacity is compared along with the bytes, so a change in how the target's block grows fails
// these tests even when the text is right.
struct Outcome {
  std::string bytes;
  int32_t length;
  uint32_t capacity;
  bool reported;  // the allocation report was thrown
  bool operator==(const Outcome&) const = default;
};

// Used by the test library to print a mismatch. Bytes outside printable ASCII show as '?', so two
// outcomes can print alike and still differ.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  std::string shown;
  for (char c : outcome.bytes) shown += (c >= ' ' && c <= '~') ? c : '?';
  return out << '"' << shown << "\" length " << outcome.length << " capacity " << outcome.capacity
             << (outcome.reported ? " reported" : "");
}

using FormatFunction = int32_t (*)(DString&, const char*, FormatArguments&);

// Formats into a target that starts as `previous`; with `fromTarget` the format is read from the
// target's own text (`format` is then its content).
Outcome Run(FormatFunction function, const std::string& format, const std::vector<int32_t>& slots,
            const char* previous, bool fromTarget, int32_t fieldLimit) {
  // With `fromTarget` the format lives in the very block that receives the output, so a formatter
  // that overwrites it before parsing ends gives a different result.
  DString target(fromTarget ? format.c_str() : previous);
  SlotArguments arguments(slots, target, fieldLimit);
  int32_t length = 0;
  bool reported = false;
  try {
    length = function(target, fromTarget ? target.Text() : format.c_str(), arguments);
  } catch (const char*) {
    // No count was returned, so the length comes from the target. The outcome then shows what the
    // failed call left there.
    reported = true;
    length = target.Length();
  }
  return {std::string(target.Text(), static_cast<size_t>(length)), length, target.Capacity(),
          reported};
}

void ExpectLikeTheReference(const std::string& format, const std::vector<int32_t>& slots,
                            int32_t fieldLimit = 64) {
  for (const char* previous : {"", "previous text"}) {
    for (bool fromTarget : {false, true}) {
      // `previous` is unused when the format comes from the target, so a second pass would only
      // repeat the first.
      if (fromTarget && *previous != '\0') continue;
      // Each run builds its own target and its own arguments, so neither formatter sees slots
      // consumed or text changed by the other.
      ASSERT_EQ(Run(FormatFrom, format, slots, previous, fromTarget, fieldLimit),
                Run(ReferenceFormatFrom, format, slots, previous, fromTarget, fieldLimit))
          << "format \"" << format << "\" previous \"" << previous << "\" from target "
          << fromTarget;
    }
  }
}

TEST(FormatReference, EveryDirectiveMatchesTheReference) {
  const std::vector<std::string> flagSets = {"",   "-",  "+",  " ",  "#",      "0",  "'",
                                             "-0", "+ ", " +", "#0", "-+#0 '", "00", "--"};
  // The last two widths are INT32_MAX itself and a number beyond it, to exercise the limit and the
  // allocation report.
  const std::vector<std::string> widths = {"", "1", "3", "12", "*", "2147483647", "99999999999"};
  const std::vector<std::string> precisions = {"", ".", ".0", ".1", ".5", ".*", ".13"};
  const std::vector<std::string> modifiers = {"", "h", "l", "ll", "lll", "hh", "hl"};
  // Some of these are not conversions in every position: after a bare '%' the space is read as a
  // flag and '.' starts a precision, so the closing '>' becomes the conversion letter.
  const std::string letters = "diuoxXcsapDUO%yZ\x80 .";
  const std::vector<std::vector<int32_t>> slotSets = {
      {0}, {1}, {-1}, {INT32_MIN}, {INT32_MAX}, {40000, 3}, {28, -5}, {-7, 2, 65535}, {8, -1, 0},
  };
  for (const std::string& flags : flagSets) {
    for (const std::string& width : widths) {
      for (const std::string& precision : precisions) {
        for (const std::string& modifier : modifiers) {
          std::string specification = "%" + flags + width + precision + modifier;
          for (char letter : letters) {
            for (const auto& slots : slotSets) {
              ExpectLikeTheReference("<" + specification + letter + ">", slots);
            }
          }
          // The format ends inside the conversion.
          ExpectLikeTheReference("<" + specification, {5});
        }
      }
    }
  }
}

// The arguments of a Format call that takes an int, a text and two ints, in that order, for the
// reference, which has no variable argument list.
class ListArguments final : public FormatArguments {
 public:
  // The text is kept apart from the integers, so its place in the order is not checked here.
  ListArguments(int32_t first, const char* text, int32_t second, int32_t third)
      : ints_{first, second, third}, text_(text) {}
  int32_t Int() override { return ints_[used_++ % 3]; }
  int32_t FieldSize() override { return Int(); }
  const char* Text() override { return text_; }
  const void* Pointer() override { return text_; }

 private:
  int32_t ints_[3];
  const char* text_;
  size_t used_ = 0;
};

TEST(FormatReference, MixedConversionsFromAVariableArgumentListMatchTheReference) {
  // Conversions with and without flags and sizes side by side, as callers write them.
  const char* const formats[] = {
      "%d %s %08x %5.2a",   "%-6i|%.3s|%#x|%a", "%+d%s%X%u",       "[%5d] %-8s %o %c",
      "%ld %10.4s %hx %lu", "% d:%s:%#o:%-4a.", "%05d%%%s%.0u%7X", "%d%s%d%d tail text",
  };
  // `number` % 7 lies between -6 and 6, so the last argument, 28 + number % 7, stays between 22
  // and 34 and is never negative.
  const int32_t numbers[] = {0, 7, -1, 28, 675, -1234567, INT32_MIN, INT32_MAX, 0xBEEF, 99999};
  const char* const texts[] = {"route", "", nullptr, "a longer text of many words"};
  for (const char* format : formats) {
    for (int32_t number : numbers) {
      for (const char* text : texts) {
        DString ours("previous text");
        // The formats must ask for an int, a text and two ints in exactly this order, because a
        // variable argument list has no types to check. The values given to ListArguments below
        // have to stay the same as these.
        int32_t length = Format(ours, format, number, text, number / 3, 28 + number % 7);
        DString reference("previous text");
        ListArguments arguments(number, text, number / 3, 28 + number % 7);
        ASSERT_EQ(length, ReferenceFormatFrom(reference, format, arguments)) << format;
        ASSERT_EQ(std::string(ours.Text(), static_cast<size_t>(length)),
                  std::string(reference.Text(), static_cast<size_t>(length)))
            << format << " " << number;
        ASSERT_EQ(ours.Capacity(), reference.Capacity()) << format;
      }
    }
  }
}

TEST(FormatReference, RandomFormatsAndArgumentsMatchTheReference) {
  std::mt19937 random(15);
  // The repeated '%' raises the share of conversions among the random bytes.
  const std::string common = "%%%%%-+ #0'*.123456789hlldiuoxXcsapDUOy";
  for (int round = 0; round < 20000; ++round) {
    // One round in ten may reach 199 bytes, the others 39; an empty format is possible too.
    size_t length = random() % (round % 10 == 0 ? 200 : 40);
    std::string format;
    for (size_t i = 0; i < length; ++i) {
      // Half the bytes from the formatter's alphabet, the rest any byte but the NUL.
      format += (random() & 1) != 0 ? common[random() % common.size()]
                                    : static_cast<char>(1 + random() % 255);
    }
    std::vector<int32_t> slots(1 + random() % 8);
    for (int32_t& slot : slots) {
      // The shift keeps the sign and varies the magnitude: a shift of 31 leaves only 0 or -1, a
      // shift of 0 the full 32 bits.
      slot = static_cast<int32_t>(random()) >> (random() % 32);
    }
    // Mostly small fields, now and then a long one that outgrows any inline room.
    int32_t fieldLimit = round % 50 == 0 ? 3000 : 40;
    ExpectLikeTheReference(format, slots, fieldLimit);
    // A failed ASSERT in the helper returns only from the helper, so without this check the
    // remaining rounds would go on and bury the first mismatch.
    if (HasFailure()) return;
  }
}

}  // namespace
