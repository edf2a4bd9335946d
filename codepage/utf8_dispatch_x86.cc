// The kernel sets of x86-64: SSE2, which every such processor has, and AVX2 where the processor
// says it has it (with the POPCNT that comes with it).
#include <vector>

#include "codepage/utf8_kernels.h"

std::span<const Utf8Kernels> Utf8KernelChoices() {
  static const std::vector<Utf8Kernels> choices = [] {
    std::vector<Utf8Kernels> found = {kPortableUtf8Kernels,
                                      {"sse2", DecodeStepsSse2, EncodeStepsSse2}};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
      found.push_back({"avx2", DecodeStepsAvx2, EncodeStepsAvx2});
    }
    return found;
  }();
  return choices;
}
