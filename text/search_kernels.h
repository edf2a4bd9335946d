// The vector kernels of the skip-table search: each finds the next window of a text whose bytes
// at two offsets are the pattern's bytes there, a block of windows at a time, so that only the
// few windows that pass are compared whole. One set a back-end, chosen once at run time from
// what the processor has; tests force each set in turn.
#pragma once

#include <cstdint>
#include <span>

// Two bytes of a pattern and their offsets in it; the offsets differ.
struct BytePair {
  int64_t firstAt;
  int64_t secondAt;
  unsigned char first;
  unsigned char second;
};

// The first window start s in [from, lastStart] with text[s + firstAt] == first and
// text[s + secondAt] == second, or -1. Reads only bytes of the windows from `from` to
// `lastStart`, so neither offset may reach past the pattern.
using FindBytePair = int64_t (*)(const unsigned char* text, int64_t from, int64_t lastStart,
                                 const BytePair& pair);

struct SearchKernels {
  const char* name;           // "portable", "sse2", "neon"
  FindBytePair findBytePair;  // null: the rarest byte alone, then the skip tables
};

// The sets this machine can run, the portable one first and the best last.
std::span<const SearchKernels> SearchKernelChoices();

// The set the search uses: the best of the choices unless a test has chosen another.
const SearchKernels& CurrentSearchKernels();
// For tests: makes the search use `kernels`, one of SearchKernelChoices().
void UseSearchKernels(const SearchKernels& kernels);

// The back-ends' entry points, each defined only in its own file and listed only where built.
int64_t FindBytePairSse2(const unsigned char* text, int64_t from, int64_t lastStart,
                         const BytePair& pair);
int64_t FindBytePairNeon(const unsigned char* text, int64_t from, int64_t lastStart,
                         const BytePair& pair);

inline constexpr SearchKernels kPortableSearchKernels{"portable", nullptr};
