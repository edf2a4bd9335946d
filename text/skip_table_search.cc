// Building the skip tables and the scan. Bytes index the bad-character table as unsigned values,
// so bytes from 0x80 up take entries 128..255.
#include "text/skip_table_search.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "text/search_kernels.h"

namespace {

constexpr int64_t kChunk = 4096;
// Below this many probes a search is not split into two runs.
constexpr int64_t kSideBySide = 256;

const unsigned char* Bytes(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}

// How common each byte is in text, 0 for the rarest: the letters of English by frequency, their
// capitals, digits and punctuation, and the UTF-8 lead bytes of the scripts the device shows,
// which every letter of those scripts begins with. Bytes not listed (continuation bytes among
// them) count as rare.
constexpr auto kCommonness = [] {
  std::array<uint8_t, 256> rank{};
  const char kMostCommonFirst[] =
      " etaoinsrhldcumfpgwybvkxjqzETAOINSRHLDCUMFPGWYBVKXJQZ,.0123456789-'\n"
      "\xD0\xD1\xC3\xC5\xC4\xCE\xCF\xD8\xD9\xD7\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED";
  constexpr auto kListed = sizeof kMostCommonFirst - 1;
  for (size_t k = 0; k < kListed; ++k) {
    rank[static_cast<unsigned char>(kMostCommonFirst[k])] = static_cast<uint8_t>(kListed - k);
  }
  return rank;
}();

// How long a stage that proposes windows goes on: the hits always worth comparing, and the bytes
// of text a hit must be apart from the last on average; closer than that, the next stage wins.
struct Budget {
  int64_t freeHits;
  int64_t bytesPerHit;
};
constexpr Budget kRareByteBeforeTables{8, 12};
// memchr outruns the vector filter only while the rare byte is rare indeed.
constexpr Budget kRareByteBeforePair{2, 256};
constexpr Budget kPairBeforeTables{8, 32};

// Compares the windows `next(start)` proposes (the first at or after start that may match, or
// -1) in order, from `i` up to `lastStart`, with the `m` bytes of `pattern`. True when it has
// decided (`found` the match or -1); false, with `i` at the first window not yet ruled out, when
// the proposals come too often for the budget.
template <class Propose>
bool SearchProposed(const char* text, int64_t lastStart, const char* pattern, int32_t m,
                    Budget budget, Propose next, int32_t& i, int32_t& found) {
  const int64_t from = i;
  int64_t start = i;
  for (int64_t hits = 0; start <= lastStart; ++hits) {
    if (hits > budget.freeHits + (start - from) / budget.bytesPerHit) {
      i = static_cast<int32_t>(start);
      return false;
    }
    const int64_t candidate = next(start);
    if (candidate < 0) break;
    if (std::memcmp(text + candidate, pattern, static_cast<size_t>(m)) == 0) {
      found = static_cast<int32_t>(candidate);
      return true;
    }
    start = candidate + 1;
  }
  if (lastStart >= i) i = static_cast<int32_t>(lastStart + 1);
  found = -1;
  return true;
}

}  // namespace

TBoyerMoore::TBoyerMoore(const char* pattern, Tables tables) : pattern_(pattern) {
  const auto m = pattern != nullptr ? static_cast<int32_t>(std::strlen(pattern)) : 0;
  length_ = m;
  const unsigned char* p = Bytes(pattern);
  for (int32_t k = 1; k < m; ++k) {
    if (kCommonness[p[k]] < kCommonness[p[rareAt_]]) rareAt_ = k;
  }
  pairAt_ = rareAt_ == 0 ? m - 1 : 0;
  for (int32_t k = 0; k < m; ++k) {
    if (k != rareAt_ && kCommonness[p[k]] < kCommonness[p[pairAt_]]) pairAt_ = k;
  }
  if (tables == Tables::kAtOnce) BuildTables();
}

void TBoyerMoore::BuildTables() const {
  const int32_t m = length_;
  tablesBuilt_ = true;
  badCharacter_.fill(-1);
  // A byte outside the pattern shifts it past the window whatever the good-suffix shift.
  lastMismatchShift_.fill(m);
  if (m == 0) return;
  const unsigned char* p = Bytes(pattern_);
  if (m > kInlinePattern) heapGoodSuffix_.resize(static_cast<size_t>(m));
  BuildGoodSuffix(p);
  const int32_t lastGood = GoodSuffix()[m - 1];
  for (int32_t k = 0; k + 1 < m; ++k) {
    badCharacter_[p[k]] = k;
    lastMismatchShift_[p[k]] = std::max(lastGood, m - 1 - k);
  }
}

// The table is defined by prefixes: for each prefix p[0..k] (k < m - 1), let s be the longest
// suffix it shares with the pattern. If s <= k, position m - 1 - s gets the shift m - 1 - k; if
// the whole prefix is a suffix of the pattern, every position up to m - 2 - k gets it. Longer
// prefixes win, so each position takes the smallest shift offered. The shared suffix lengths come
// from one linear pass that reuses earlier comparisons.
void TBoyerMoore::BuildGoodSuffix(const unsigned char* p) const {
  const int32_t m = length_;
  int32_t* good = MutableGoodSuffix();
  std::array<int32_t, kInlinePattern> inlineShared;
  std::unique_ptr<int32_t[]> heapShared;
  if (m > kInlinePattern)
    heapShared = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(m));
  int32_t* shared = m > kInlinePattern ? heapShared.get() : inlineShared.data();

  // shared[k]: the longest common suffix of p[0..k] and p. [g + 1, f] is the rightmost stretch
  // known to equal the pattern's suffix, ending at f; inside it the lengths repeat those at the
  // pattern's end.
  shared[m - 1] = m;
  int32_t g = m - 1;
  int32_t f = m - 1;
  for (int32_t k = m - 2; k >= 0; --k) {
    if (k > g && shared[k + m - 1 - f] < k - g) {
      shared[k] = shared[k + m - 1 - f];
    } else {
      g = std::min(g, k);
      f = k;
      while (g >= 0 && p[g] == p[g + m - 1 - f]) --g;
      shared[k] = f - g;
    }
  }

  // Whole prefixes that are suffixes, longest first: each gives its shift to the positions up to
  // m - 2 - k that no longer one has reached.
  int32_t* filled = good;
  for (int32_t k = m - 2; k >= 0; --k) {
    if (shared[k] == k + 1) filled = std::fill_n(filled, (good + m - 1 - k) - filled, m - 1 - k);
  }
  std::fill(filled, good + m, m);
  // Prefixes that share only part of themselves, shorter ones first. A whole prefix that reaches
  // the same position is always the shorter, so these overwrite.
  for (int32_t prefix = 0; prefix + 1 < m; ++prefix) {
    if (shared[prefix] <= prefix) good[m - 1 - shared[prefix]] = m - 1 - prefix;
  }
}

int32_t TBoyerMoore::Search(const DString& text) const {
  if (!text.HasStorage() || length_ == 0) return -1;
  // A DString has no stored length. Rather than measure the whole text first and then read it
  // again, its NUL is looked for one chunk at a time, just ahead of the windows that need the
  // chunk, so the search reads each chunk while it is still in the cache.
  const char* t = text.Text();
  const int64_t capacity = text.Capacity();
  int64_t known = 0;  // bytes before it hold no NUL
  int32_t i = 0;
  for (;;) {
    int64_t chunk = std::min(kChunk, capacity - known);
    const void* nul = chunk > 0 ? std::memchr(t + known, 0, static_cast<size_t>(chunk)) : nullptr;
    int64_t end = nul != nullptr ? static_cast<const char*>(nul) - t : known + chunk;
    // A block is only ever read up to its NUL, which lies in its spare bytes at the latest.
    bool last = nul != nullptr || chunk <= 0;
    if (chunk <= 0) end = known + static_cast<int64_t>(std::strlen(t + known));
    if (end > INT32_MAX) end = INT32_MAX;
    int32_t found = SearchFrom(t, static_cast<int32_t>(end), i);
    if (found >= 0 || last) return found;
    known = end;
  }
}

int32_t TBoyerMoore::Search(const char* text, int32_t length) const {
  if (length_ == 0 || text == nullptr) return -1;
  int32_t start = 0;
  return SearchFrom(text, length, start);
}

int32_t TBoyerMoore::SearchFrom(const char* text, int32_t length, int32_t& i) const {
  const int64_t lastStart = int64_t{length} - length_;
  const auto* t = Bytes(text);
  int32_t found = -1;
  const auto rare = static_cast<unsigned char>(pattern_[rareAt_]);
  auto nextRareByte = [&](int64_t start) -> int64_t {
    const void* hit =
        std::memchr(t + start + rareAt_, rare, static_cast<size_t>(lastStart - start + 1));
    return hit == nullptr ? -1 : static_cast<const unsigned char*>(hit) - t - rareAt_;
  };
  const FindBytePair findPair = length_ > 1 ? CurrentSearchKernels().findBytePair : nullptr;
  const Budget rareBudget = findPair == nullptr ? kRareByteBeforeTables : kRareByteBeforePair;
  if (SearchProposed(text, lastStart, pattern_, length_, rareBudget, nextRareByte, i, found)) {
    return found;
  }
  if (findPair != nullptr) {
    const BytePair pair{rareAt_, pairAt_, rare, static_cast<unsigned char>(pattern_[pairAt_])};
    auto nextPair = [&](int64_t start) { return findPair(t, start, lastStart, pair); };
    if (SearchProposed(text, lastStart, pattern_, length_, kPairBeforeTables, nextPair, i, found)) {
      return found;
    }
  }
  return SearchSkipping(text, length, i);
}

int32_t TBoyerMoore::SearchSkipping(const char* text, int32_t length, int32_t& i) const {
  if (!tablesBuilt_) BuildTables();
  const int64_t last = length_ - 1;
  const unsigned char* p = Bytes(pattern_);
  const unsigned char* t = Bytes(text);
  const int32_t* good = GoodSuffix();
  const int32_t* bad = badCharacter_.data();
  const int32_t* lastShift = lastMismatchShift_.data();
  const unsigned char lastByte = p[last];
  // A window is named by its probe, the position of the text byte under the pattern's last byte;
  // the window starts `last` before. The shift past the window, or 0 when it matches.
  auto shift = [&](int64_t probe) -> int64_t {
    // Most windows fail at the pattern's last byte: one lookup gives their shift.
    unsigned char c = t[probe];
    if (c != lastByte) return lastShift[c];
    const unsigned char* window = t + (probe - last);
    int32_t j = length_ - 2;
    while (j >= 0 && p[j] == window[j]) --j;
    if (j < 0) return 0;
    return std::max(good[j], j - bad[window[j]]);
  };
  // Scans the probes below `end`; true with `probe` at the match, or false with it at or past end.
  auto scan = [&](int64_t& probe, int64_t end) {
    while (probe < end) {
      int64_t by = shift(probe);
      if (by == 0) return true;
      probe += by;
    }
    return false;
  };

  int64_t front = i + last;
  if (length - front > kSideBySide) {
    // Each shift waits on two dependent loads, so two runs of windows are searched side by side:
    // the front run takes the probes below `split`, the back run the rest. A match of the front
    // run comes first; one of the back run counts once the front run has found none.
    const int64_t split = front + (length - front) / 2;
    int64_t back = split;
    bool backFound = false;
    while (front < split && back < length) {
      int64_t byFront = shift(front);
      if (byFront == 0) return static_cast<int32_t>(front - last);
      int64_t byBack = shift(back);
      if (byBack == 0) {
        backFound = true;
        break;
      }
      front += byFront;
      back += byBack;
    }
    if (scan(front, split)) return static_cast<int32_t>(front - last);
    if (backFound) return static_cast<int32_t>(back - last);
    front = back;
  }
  if (scan(front, length)) return static_cast<int32_t>(front - last);
  i = static_cast<int32_t>(front - last);
  return -1;
}

int32_t SearchText(const DString& text, const char* pattern) {
  return TBoyerMoore(pattern, TBoyerMoore::Tables::kWhenNeeded).Search(text);
}
