// The kernel sets of x86-64: SSE2, which every such processor has, and AVX2 where it has that.
#include <vector>

#include "codepage/utf8_kernels.h"
#include "runtime/vector_units.h"

std::span<const Utf8Kernels> Utf8KernelChoices() {
  static const std::vector<Utf8Kernels> choices = [] {
    std::vector<Utf8Kernels> found = {kPortableUtf8Kernels,
                                      {"sse2", DecodeStepsSse2, EncodeStepsSse2}};
    if (ProcessorVectorUnits().avx2) found.push_back({"avx2", DecodeStepsAvx2, EncodeStepsAvx2});
    return found;
  }();
  return choices;
}
