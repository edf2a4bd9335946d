// The vector kernels of the UTF-8 codec: each takes the plain stretches of a text (whole
// characters of one to three bytes, units without surrogate pairs) a block at a time with the
// machine's vector unit and leaves everything else to the portable loops. One set a back-end,
// chosen once at run time from what the processor has; tests force each set in turn.
#pragma once

#include <cstdint>
#include <span>

// Decodes whole characters from in[i] on, reading and taking leads only before `limit`, into
// out[o] on, with room for a unit a byte (and three more); stops at the first block it cannot
// take whole, with i and o past what it took.
using Utf8DecodeSteps = void (*)(const uint8_t* in, int32_t limit, char16_t* out, int32_t& i,
                                 int64_t& o);
// Encodes units from in[i] on, before `limit`, into out[o] on, with room for three bytes a unit;
// stops before a high surrogate or the block that holds one, with i and o past what it took.
using Utf8EncodeSteps = void (*)(const char16_t* in, int32_t limit, uint8_t* out, int32_t& i,
                                 int64_t& o);

struct Utf8Kernels {
  const char* name;        // "portable", "sse2", "avx2", "neon"
  Utf8DecodeSteps decode;  // null: the portable loops alone
  Utf8EncodeSteps encode;
};

// The sets this machine can run, the portable one first and the best last.
std::span<const Utf8Kernels> Utf8KernelChoices();

// The set the codec uses: the best of the choices unless a test has chosen another.
const Utf8Kernels& CurrentUtf8Kernels();
// For tests: makes the codec use `kernels`, one of Utf8KernelChoices().
void UseUtf8Kernels(const Utf8Kernels& kernels);

// The back-ends' entry points, each defined only in its own file and listed only where built.
void DecodeStepsSse2(const uint8_t* in, int32_t limit, char16_t* out, int32_t& i, int64_t& o);
void EncodeStepsSse2(const char16_t* in, int32_t limit, uint8_t* out, int32_t& i, int64_t& o);
void DecodeStepsAvx2(const uint8_t* in, int32_t limit, char16_t* out, int32_t& i, int64_t& o);
void EncodeStepsAvx2(const char16_t* in, int32_t limit, uint8_t* out, int32_t& i, int64_t& o);
void DecodeStepsNeon(const uint8_t* in, int32_t limit, char16_t* out, int32_t& i, int64_t& o);
void EncodeStepsNeon(const char16_t* in, int32_t limit, uint8_t* out, int32_t& i, int64_t& o);

inline constexpr Utf8Kernels kPortableUtf8Kernels{"portable", nullptr, nullptr};
