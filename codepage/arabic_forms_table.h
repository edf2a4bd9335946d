// The data behind Arabic shaping: each base letter's four contextual forms and the two joining
// sets. The base letters are U+0621..U+063A and U+0641..U+064A, in that order.
#pragma once

#include <cstdint>

struct ArabicForms {
  char16_t isolated;
  char16_t final;
  char16_t initial;
  char16_t medial;
};

inline constexpr int kArabicBaseLetters = 36;
inline constexpr int kArabicDualJoiningCount = 22;
inline constexpr int kArabicRightJoiningCount = 12;

extern const ArabicForms kArabicForms[kArabicBaseLetters];
extern const char16_t kArabicDualJoining[kArabicDualJoiningCount];
extern const char16_t kArabicRightJoining[kArabicRightJoiningCount];
