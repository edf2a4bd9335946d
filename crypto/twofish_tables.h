// The fixed tables of the TwoFish block cipher: the byte permutations q0 and q1, and the last q
// layer of the h function combined with one column of the MDS matrix each, so that a
// key-dependent S-box entry is one lookup.
#pragma once

#include <cstdint>

extern const uint8_t kTwoFishQ0[256];
extern const uint8_t kTwoFishQ1[256];

// kTwoFishMdsQ[j][v] is column j of the MDS matrix (field polynomial 0x169) times q(v), where q is
// q1 for the columns 0 and 2 and q0 for the columns 1 and 3; byte i of the word is row i.
extern const uint32_t kTwoFishMdsQ[4][256];

// The Reed-Solomon matrix (field polynomial 0x14D) that turns eight key bytes into one S word.
extern const uint8_t kTwoFishReedSolomon[4][8];
