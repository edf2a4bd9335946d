// Building the skip tables and the scan. Bytes index the bad-character table as unsigned values,
// so bytes from 0x80 up take entries 128..255.
#include "text/skip_table_search.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kByteValues = 256;

const unsigned char* Bytes(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}

}  // namespace

TBoyerMoore::TBoyerMoore(const char* pattern) : pattern_(pattern) {
  if (pattern == nullptr) return;
  const unsigned char* p = Bytes(pattern);
  const auto m = static_cast<int32_t>(std::strlen(pattern));
  length_ = m;
  goodSuffix_.assign(static_cast<size_t>(m), m);
  badCharacter_.assign(kByteValues, -1);
  // For each prefix p[0..k], the longest suffix it shares with the pattern fixes the shift at the
  // first position where they differ; a prefix that is a whole suffix of the pattern fixes every
  // position before that suffix. Longer prefixes give smaller shifts and overwrite.
  for (int32_t k = 0; k + 1 < m; ++k) {
    int32_t t = 0;
    while (t <= k && p[k - t] == p[m - 1 - t]) ++t;
    if (t <= k) {
      goodSuffix_[static_cast<size_t>(m - 1 - t)] = m - 1 - k;
    } else {
      std::fill(goodSuffix_.begin(), goodSuffix_.begin() + (m - 1 - k), m - 1 - k);
    }
    badCharacter_[p[k]] = k;
  }
  if (m == 0) return;
  int32_t lastGood = goodSuffix_.back();
  lastMismatchShift_.reserve(kByteValues);
  for (int32_t lastBad : badCharacter_)
    lastMismatchShift_.push_back(std::max(lastGood, m - 1 - lastBad));
}

int32_t TBoyerMoore::Search(const DString& text) const {
  if (!text.HasStorage()) return -1;
  return Search(text.Text(), text.Length());
}

int32_t TBoyerMoore::Search(const char* text, int32_t length) const {
  const int32_t m = length_;
  if (m == 0 || text == nullptr || m > length) return -1;
  const unsigned char* p = Bytes(pattern_);
  const unsigned char* t = Bytes(text);
  const int32_t* good = goodSuffix_.data();
  const int32_t* bad = badCharacter_.data();
  const int32_t* lastShift = lastMismatchShift_.data();
  const int32_t last = m - 1;
  const unsigned char lastByte = p[last];
  for (int32_t i = 0; i <= length - m;) {
    // Most windows fail at the pattern's last byte: one lookup gives their shift.
    unsigned char c = t[i + last];
    if (c != lastByte) {
      i += lastShift[c];
      continue;
    }
    int32_t j = last - 1;
    while (j >= 0 && p[j] == t[i + j]) --j;
    if (j < 0) return i;
    i += std::max(good[j], j - bad[t[i + j]]);
  }
  return -1;
}

int32_t SearchText(const DString& text, const char* pattern) {
  return TBoyerMoore(pattern).Search(text);
}
