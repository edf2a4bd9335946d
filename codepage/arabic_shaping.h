// Arabic letter shaping for text decoded from UTF-8 or an Arabic code page table: presentation
// forms are first taken back to their base letters, then each base letter takes the contextual
// form its neighbours call for. Both passes work in place on exactly `length` units.
#pragma once

#include <cstddef>
#include <cstdint>

// The index of a base letter (U+0621..U+063A, U+0641..U+064A) in the form table, or -1.
int32_t ArabicBaseIndex(char16_t unit);
// In the dual-joining set: the letter joins the following one.
bool ArabicJoinsFollowing(char16_t unit);
// In either joining set: the letter can be joined by the preceding one.
bool ArabicCanBeJoined(char16_t unit);

// The form of a base letter for its neighbours: medial with both, final with only the preceding
// one joining it, initial with only the following one joinable, isolated with neither. Any other
// unit comes back unchanged.
char16_t ArabicContextualForm(char16_t base, bool joinedBefore, bool joinableAfter);

// U+FE80..U+FEF4 and U+FBE8/U+FBE9 become the base letters they are forms of.
void NormalizeArabicForms(char16_t* text, int32_t length);
// Replaces each base letter by its contextual form, judging neighbours by the text as it was
// before the pass.
void ShapeArabic(char16_t* text, int32_t length);
// The same for a piece of a longer text: `before` and `after` are the (normalised, unshaped)
// units next to the piece, 0 where there is none, so a text shaped piece by piece comes out as
// it does whole.
void ShapeArabicBetween(char16_t* text, int32_t length, char16_t before, char16_t after);

// Whether UTF-8 text may hold Arabic letters or their forms (a lead byte of U+0600..U+067F or of
// U+F000..U+FFFF): only then can the passes change its decoding, so other text may skip them.
bool Utf8MayHoldArabic(const char* text, size_t length);
