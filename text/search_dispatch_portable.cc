// The search's kernel sets on a processor without a vector back-end here: the portable path.
#include "text/search_kernels.h"

std::span<const SearchKernels> SearchKernelChoices() {
  static const SearchKernels choices[] = {kPortableSearchKernels};
  return choices;
}
