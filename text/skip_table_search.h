// TBoyerMoore and SearchText: the first occurrence of a byte pattern in a text by the Boyer-Moore
// method. A good-suffix and a bad-character table are built from the pattern once; the text is
// then compared from the pattern's end backwards and skipped by the larger shift of the two.
// Before that, the pattern's rarest byte is looked for with memchr, then its two rarest bytes
// with a vector filter, both of which outrun the skips on real text; where those bytes are common
// the tables take over. Bytes are compared as they are (case-sensitive, no code page).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "strings/dstring.h"

class TBoyerMoore {
 public:
  // Finds nothing.
  TBoyerMoore() : TBoyerMoore(nullptr) {}
  // Builds the tables for the NUL-terminated `pattern`, which is not copied: it must stay alive
  // while the object searches. A null pattern finds nothing. Copies share the pattern and have
  // tables of their own.
  explicit TBoyerMoore(const char* pattern) : TBoyerMoore(pattern, Tables::kAtOnce) {}

  // Index of the first occurrence of the pattern in the text, or -1; also -1 for an empty
  // pattern, a text without storage and a pattern longer than the text.
  int32_t Search(const DString& text) const;
  // The same over `length` bytes at `text`, which may hold any byte values.
  int32_t Search(const char* text, int32_t length) const;

  int32_t Length() const { return length_; }
  // The shift for a mismatch at each of the Length() pattern positions.
  const int32_t* GoodSuffix() const {
    return length_ <= kInlinePattern ? inlineGoodSuffix_.data() : heapGoodSuffix_.data();
  }

 private:
  friend int32_t SearchText(const DString& text, const char* pattern);

  // When the skip tables are built: with the object, or when a search first falls back on them.
  // SearchText's objects wait, so that a search the byte filters decide never pays for the tables;
  // they never leave SearchText, so no other thread can see their tables being built.
  enum class Tables { kAtOnce, kWhenNeeded };
  TBoyerMoore(const char* pattern, Tables tables);

  // Patterns up to this length keep their good-suffix table inside the object, so a search for
  // a short pattern allocates nothing.
  static constexpr int32_t kInlinePattern = 64;
  static constexpr int32_t kByteValues = 256;

  int32_t* MutableGoodSuffix() const { return const_cast<int32_t*>(GoodSuffix()); }
  void BuildTables() const;
  void BuildGoodSuffix(const unsigned char* p) const;

  // Searches the windows from `i` that end within `length` bytes; returns the first match, or -1
  // with `i` at the first window that did not fit. Windows are proposed first by the pattern's
  // rarest byte (memchr), then, where the kernels have a vector filter, by its two rarest bytes;
  // the skip tables take over where the proposals come too often to pay.
  int32_t SearchFrom(const char* text, int32_t length, int32_t& i) const;
  // The skip tables' part of SearchFrom, from window `i` on.
  int32_t SearchSkipping(const char* text, int32_t length, int32_t& i) const;

  int32_t length_ = 0;
  const char* pattern_ = nullptr;
  int32_t rareAt_ = 0;  // where the byte of the pattern least common in text is
  int32_t pairAt_ = 0;  // where the next least common is, elsewhere than rareAt_ (patterns of 2 up)
  // The skip tables, mutable only to be built when needed (see Tables).
  mutable bool tablesBuilt_ = false;
  // Filled up to the pattern's length, and not before: zeroing it first took a sixth of a short
  // search.
  mutable std::array<int32_t, kInlinePattern> inlineGoodSuffix_;
  mutable std::vector<int32_t> heapGoodSuffix_;  // used only by longer patterns
  // For each byte value, its last position in the pattern without its last byte, or -1.
  mutable std::array<int32_t, kByteValues> badCharacter_;
  // The shift for a mismatch at the last position, for each byte value: the larger of the two
  // tables' shifts, combined once.
  mutable std::array<int32_t, kByteValues> lastMismatchShift_;
};

// The first occurrence of `pattern` in `text`, or -1, through a TBoyerMoore built for the call.
int32_t SearchText(const DString& text, const char* pattern);
