// Tests of the skip-table search against memmem and std::string::find, on each of the kernel
// sets this machine can run (the portable one is the search without a vector filter), and of
// the vector kernels against a plain loop.
#include "text/skip_table_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/search_kernels.h"

namespace {

// The oracles: the C library's memmem and std::string::find, as an index or -1.
int32_t MemmemIndex(const std::string& text, const std::string& pattern) {
  // memmem reports an empty pattern as found at index 0, while Search answers -1 for it, so the
  // case is settled before the call.
  if (pattern.empty()) return -1;
  const void* found = memmem(text.data(), text.size(), pattern.data(), pattern.size());
  return found == nullptr ? -1
                          : static_cast<int32_t>(static_cast<const char*>(found) - text.data());
}

int32_t FindIndex(const std::string& text, const std::string& pattern) {
  size_t found = pattern.empty() ? std::string::npos : text.find(pattern);
  return found == std::string::npos ? -1 : static_cast<int32_t>(found);
}

// The good-suffix table by its definition, one prefix at a time (quadratic in the pattern).
std::vector<int32_t> StraightforwardGoodSuffix(const std::string& pattern) {
  const auto m = static_cast<int32_t>(pattern.size());
  const char* p = pattern.c_str();
  // An entry no prefix touches keeps m, a shift past the whole window.
  std::vector<int32_t> good(pattern.size(), m);
  // k is the last index of the prefix lined up with the pattern's end, and t counts the bytes that
  // agree going backwards. k stops at m - 2, since k = m - 1 would match the pattern with itself
  // and give a shift of 0. As k grows the shift m - 1 - k shrinks, so a later write over an
  // earlier one leaves the smallest valid shift.
  for (int32_t k = 0; k + 1 < m; ++k) {
    int32_t t = 0;
    while (t <= k && p[k - t] == p[m - 1 - t]) ++t;
    // The last t bytes occur again ending at k, with a different byte before them, so this shift
    // serves a mismatch just left of them. For "abcab", k = 0, 2 and 3 all differ at once and
    // leave 4, then 2, then 1 in entry 4.
    if (t <= k) {
      good.data()[m - 1 - t] = m - 1 - k;
    } else {
      // The whole prefix equals the pattern's end, so the shift holds for every mismatch left of
      // that suffix. In "abcab", k = 1 matches "ab" and writes 3 into entries 0 to 2; the finished
      // table is 3, 3, 3, 5, 1.
      std::fill(good.begin(), good.begin() + (m - 1 - k), m - 1 - k);
    }
  }
  return good;
}

// The DString is built from a C string, so texts passed here must hold no NUL byte; the alphabets
// below have none.
int32_t Ours(const std::string& text, const std::string& pattern) {
  DString s(text.c_str());
  return SearchText(s, pattern.c_str());
}

// Each test of this fixture runs once with every kernel set forced.
class SearchTextOnEachKernel : public testing::TestWithParam<size_t> {
 protected:
  void SetUp() override { UseSearchKernels(SearchKernelChoices()[GetParam()]); }
  void TearDown() override { UseSearchKernels(SearchKernelChoices().back()); }
};

std::string KernelName(const testing::TestParamInfo<size_t>& info) {
  return SearchKernelChoices()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Kernels, SearchTextOnEachKernel,
                         testing::Range<size_t>(0, SearchKernelChoices().size()), KernelName);

TEST_P(SearchTextOnEachKernel, FindsTheFirstOccurrence) {
  struct Case {
    const char* text;
    const char* pattern;
    int32_t expected;
  } cases[] = {
      {"xxabcxx", "abc", 2},     {"ab", "abc", -1},    {"xxabcxx", "", -1},
      {"aaaa", "aaa", 0},        {"aab", "ab", 1},     {"abcd", "abcd", 0},
      {"abcd", "abce", -1},      {"abcabd", "abd", 3}, {"\x80\xff\x80", "\xff\x80", 1},
      {"a\xe9t\xe9", "\xe9", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    EXPECT_EQ(SearchText(DString(c.text), c.pattern), c.expected);
  }
}

TEST(SearchText, NothingToSearchFindsNothing) {
  DString withoutBuffer;
  EXPECT_EQ(SearchText(withoutBuffer, "a"), -1);
  EXPECT_EQ(SearchText(DString("abc"), nullptr), -1);
  EXPECT_EQ(TBoyerMoore().Search(DString("abc")), -1);
  // A string that has lost its text must answer like one that never had any.
  DString emptied("abc");
  emptied.Empty();
  EXPECT_EQ(SearchText(emptied, "a"), -1);
}

TEST_P(SearchTextOnEachKernel, ReadsTheTextOnlyUpToItsNul) {
  DString s("xxxxneedle");
  *s.At(4) = '\0';  // the old bytes stay in the block after the new end
  EXPECT_EQ(SearchText(s, "needle"), -1);
  EXPECT_EQ(SearchText(s, "xx"), 0);

  DString roomy("ab");
  roomy.Reserve(100000, false);
  EXPECT_EQ(SearchText(roomy, "b"), 1);
  EXPECT_EQ(SearchText(roomy, "abc"), -1);
}

TEST_P(SearchTextOnEachKernel, FindsMatchesAcrossLongTextsAtEveryOffsetNearChunkEdges) {
  std::mt19937 random(77);
  std::uniform_int_distribution<int> letter('a', 'c');
  std::string text(20000, ' ');
  for (char& c : text) c = static_cast<char>(letter(random));
  DString s(text.c_str());
  for (size_t at : {0u, 4000u, 4090u, 4095u, 4096u, 8190u, 12287u, 19980u}) {
    for (size_t m : {1u, 3u, 8u, 20u}) {
      std::string pattern = text.substr(at, m);
      ASSERT_EQ(SearchText(s, pattern.c_str()), FindIndex(text, pattern)) << at << "/" << m;
    }
  }
  EXPECT_EQ(SearchText(s, "dd"), -1);
  EXPECT_EQ(SearchText(s, (text.substr(19990) + "a").c_str()), -1);
}

TEST(SearchText, CopiesSearchLikeTheOriginal) {
  TBoyerMoore original("needle");
  TBoyerMoore copy = original;
  // Overwriting the original would spoil the copy if the two shared tables. Both patterns are
  // literals, so the pointers the objects keep stay valid.
  original = TBoyerMoore("other");
  EXPECT_EQ(copy.Search(DString("haystack with a needle")), 16);
  EXPECT_EQ(original.Search(DString("another")), 2);
}

TEST_P(SearchTextOnEachKernel, AgreesWithMemmemAndFindOnRandomTexts) {
  const std::vector<std::string> alphabets = {"ab", "abc", "\x80\xff", "a\x80\xfe"};
  std::mt19937 random(20261222);
  for (const std::string& alphabet : alphabets) {
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
    auto draw = [&](size_t length) {
      std::string s;
      for (size_t i = 0; i < length; ++i) s += alphabet[letter(random)];
      return s;
    };
    for (size_t n : {1u, 2u, 7u, 31u, 64u, 200u}) {
      for (int round = 0; round < 20; ++round) {
        std::string text = draw(n);
        for (size_t m = 1; m <= n + 2; ++m) {
          // A pattern cut from the text (a sure hit when m <= n) and a drawn one.
          std::string cut = m <= n ? text.substr(letter(random) % (n - m + 1), m) : draw(m);
          for (const std::string& pattern : {cut, draw(m)}) {
            int32_t expected = MemmemIndex(text, pattern);
            ASSERT_EQ(expected, FindIndex(text, pattern));
            ASSERT_EQ(Ours(text, pattern), expected) << "text " << text << " pattern " << pattern;
          }
        }
      }
    }
  }
}

// Long texts are searched in two runs side by side, and DStrings one chunk at a time: patterns
// that occur first late, in both runs, only across their split, or not at all.
TEST_P(SearchTextOnEachKernel, AgreesWithMemmemOnLongTextsWhereverTheFirstMatchLies) {
  std::mt19937 random(1222);
  for (const std::string alphabet : {"ab", "abc", "a\x80\xfe"}) {
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
    auto draw = [&](size_t length) {
      std::string s;
      for (size_t i = 0; i < length; ++i) s += alphabet[letter(random)];
      return s;
    };
    for (size_t n : {257u, 300u, 1000u, 4200u, 9000u}) {
      std::uniform_int_distribution<size_t> position(0, n - 1);
      for (int round = 0; round < 30; ++round) {
        std::string text = draw(n);
        for (size_t m : {1u, 2u, 5u, 9u, 14u, 24u, 40u}) {
          // Cut from anywhere (often the first match lies in the back half), and drawn.
          size_t at = std::min(position(random), n - m);
          for (const std::string& pattern : {text.substr(at, m), draw(m)}) {
            int32_t expected = MemmemIndex(text, pattern);
            TBoyerMoore search(pattern.c_str());
            ASSERT_EQ(search.Search(text.data(), static_cast<int32_t>(n)), expected)
                << n << "/" << m << " pattern " << pattern;
            ASSERT_EQ(Ours(text, pattern), expected) << n << "/" << m << " pattern " << pattern;
          }
        }
      }
    }
  }
}

// Text of words, where the pattern's rarest bytes are found with memchr or the vector filter:
// patterns cut from it (found at their first occurrence, often earlier than where they were cut),
// patterns that differ in one byte, and texts where a run of the rare byte hands the search on to
// the next stage before the match.
TEST_P(SearchTextOnEachKernel, AgreesWithMemmemOnTextOfWordsAndWhereTheRareByteIsCommon) {
  const char* const words[] = {"the",    "of",
                               "river",  "\xD0\xBC\xD0\xB0\xD1\x80",
                               "north",  "caf\xC3\xA9",
                               "bridge", "\xCE\xB1\xCE\xB8",
                               "zq",     "x"};
  std::mt19937 random(404);
  for (size_t n : {40u, 600u, 5000u, 20000u}) {
    for (int round = 0; round < 20; ++round) {
      std::string text;
      while (text.size() < n) text += std::string(words[random() % std::size(words)]) + " ";
      if (round % 4 == 0) text.insert(random() % text.size(), std::string(random() % 400, 'z'));
      std::uniform_int_distribution<size_t> position(0, text.size() - 1);
      for (size_t m : {1u, 2u, 5u, 12u, 30u}) {
        size_t at = std::min(position(random), text.size() - m);
        std::string cut = text.substr(at, m);
        std::string changed = cut;
        changed[random() % m] ^= 1;
        for (const std::string& pattern : {cut, changed, cut + "zz", "zz" + cut}) {
          SCOPED_TRACE(pattern);
          ASSERT_EQ(Ours(text, pattern), MemmemIndex(text, pattern)) << n;
          TBoyerMoore search(pattern.c_str());
          ASSERT_EQ(search.Search(text.data(), static_cast<int32_t>(text.size())),
                    MemmemIndex(text, pattern));
        }
      }
    }
  }
}

TEST(SearchText, GoodSuffixTableEqualsTheStraightforwardOne) {
  std::vector<std::string> patterns = {"a", "ab", "abab", "abcab", "aabaabaa", "\x80\xff\x80"};
  // Periodic patterns, inline and on the heap: one letter repeated and short periods.
  for (size_t m : {63u, 64u, 65u, 1000u}) {
    patterns.push_back(std::string(m, 'a'));
    for (const char* period : {"ab", "aab", "abaab"}) {
      std::string s;
      while (s.size() < m) s += period;
      patterns.push_back(s.substr(0, m));
      // The changed last byte occurs nowhere else in these patterns, so every entry must be m
      // except the last, which is 1.
      patterns.push_back(s.substr(0, m - 1) + 'c');
    }
  }
  std::mt19937 random(5);
  for (const std::string alphabet : {"ab", "abc", "abcdefghij"}) {
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
    for (size_t m : {2u, 5u, 17u, 64u, 65u, 300u}) {
      for (int round = 0; round < 40; ++round) {
        std::string s;
        for (size_t i = 0; i < m; ++i) s += alphabet[letter(random)];
        patterns.push_back(s);
      }
    }
  }
  for (const std::string& pattern : patterns) {
    TBoyerMoore search(pattern.c_str());
    ASSERT_EQ(search.Length(), static_cast<int32_t>(pattern.size()));
    // GoodSuffix points into the object's own storage, so the entries are copied out while
    // `search` is alive.
    std::vector<int32_t> built(search.GoodSuffix(), search.GoodSuffix() + search.Length());
    ASSERT_EQ(built, StraightforwardGoodSuffix(pattern)) << "pattern " << pattern;
  }
}

TEST(SearchText, BuildsTheTablesOfALongPeriodicPatternInLinearTime) {
  // The straightforward construction takes seconds here.
  std::string pattern(1 << 20, 'a');
  TBoyerMoore search(pattern.c_str());
  // At position 0 all later bytes have matched, and moving a run of one letter by 1 lines it up
  // again; for "aaa" the table is 1, 2, 3.
  EXPECT_EQ(search.GoodSuffix()[0], 1);
  // The temporary text lives until the end of the full expression, so its data pointer is valid
  // throughout the search.
  EXPECT_EQ(search.Search((pattern + "a").data(), (1 << 20) + 1), 0);
}

TEST_P(SearchTextOnEachKernel, AgreesWithFindOnEveryShortTextAndPatternOverTwoLetters) {
  auto all = [](size_t maxLength) {
    std::vector<std::string> strings = {""};
    for (size_t i = 0; i < strings.size(); ++i) {
      if (strings[i].size() < maxLength) {
        strings.push_back(strings[i] + 'a');
        strings.push_back(strings[i] + 'b');
      }
    }
    return strings;
  };
  int checked = 0;
  for (const std::string& pattern : all(5)) {
    if (pattern.empty()) continue;
    TBoyerMoore search(pattern.c_str());
    for (const std::string& text : all(8)) {
      ASSERT_EQ(search.Search(text.data(), static_cast<int32_t>(text.size())),
                FindIndex(text, pattern))
          << "text " << text << " pattern " << pattern;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 62 * 511);
}

TEST(SearchKernels, TheBestSetIsTheDefaultAndThePortableOneIsAlwaysThere) {
  ASSERT_FALSE(SearchKernelChoices().empty());
  EXPECT_STREQ(SearchKernelChoices().front().name, "portable");
  EXPECT_EQ(SearchKernelChoices().front().findBytePair, nullptr);
  EXPECT_EQ(&CurrentSearchKernels(), &SearchKernelChoices().back());
}

// Every range of windows over texts of up to three blocks and a half, held in buffers of their
// exact size (so that AddressSanitizer sees a read past the last window), with pairs that pass
// often, seldom and at the range's very edges.
TEST(SearchKernels, FindTheFirstPassingWindowOfEveryRangeLikeAPlainLoop) {
  auto plain = [](const unsigned char* text, int64_t from, int64_t lastStart,
                  const BytePair& pair) -> int64_t {
    for (int64_t s = from; s <= lastStart; ++s) {
      if (text[s + pair.firstAt] == pair.first && text[s + pair.secondAt] == pair.second) return s;
    }
    return -1;
  };
  std::mt19937 random(1613);
  for (const SearchKernels& kernels : SearchKernelChoices()) {
    if (kernels.findBytePair == nullptr) continue;
    SCOPED_TRACE(kernels.name);
    for (int64_t n : {2, 15, 16, 17, 31, 32, 33, 48, 56}) {
      for (const auto& [firstAt, secondAt] : {std::pair<int64_t, int64_t>{0, 1}, {3, 0}, {0, 7}}) {
        const int64_t m = std::max(firstAt, secondAt) + 1;
        if (m > n) continue;
        for (int letters : {2, 5}) {
          std::uniform_int_distribution<int> letter('a', 'a' + letters - 1);
          std::vector<unsigned char> text(static_cast<size_t>(n));
          for (unsigned char& c : text) c = static_cast<unsigned char>(letter(random));
          const BytePair pair{firstAt, secondAt, 'a', static_cast<unsigned char>('a' + 1)};
          for (int64_t lastStart = 0; lastStart <= n - m; ++lastStart) {
            for (int64_t from = 0; from <= lastStart; ++from) {
              ASSERT_EQ(kernels.findBytePair(text.data(), from, lastStart, pair),
                        plain(text.data(), from, lastStart, pair))
                  << n << " " << firstAt << "/" << secondAt << " from " << from << " to "
                  << lastStart;
            }
          }
        }
      }
    }
  }
}

}  // namespace
