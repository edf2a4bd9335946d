// The search's kernel sets on ARM, 32- and 64-bit: NEON where the processor has it.
#include <vector>

#include "runtime/vector_units.h"
#include "text/search_kernels.h"

std::span<const SearchKernels> SearchKernelChoices() {
  static const std::vector<SearchKernels> choices = [] {
    std::vector<SearchKernels> found = {kPortableSearchKernels};
    if (ProcessorVectorUnits().neon) found.push_back({"neon", FindBytePairNeon});
    return found;
  }();
  return choices;
}
