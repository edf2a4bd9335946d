// The search's kernel sets on x86-64: SSE2, which every such processor has.
#include "text/search_kernels.h"

std::span<const SearchKernels> SearchKernelChoices() {
  static const SearchKernels choices[] = {kPortableSearchKernels, {"sse2", FindBytePairSse2}};
  return choices;
}
