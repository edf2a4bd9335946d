// The search's kernel sets on 64-bit ARM: NEON (Advanced SIMD) where the kernel reports it, as
// it does on every processor Linux runs on there.
#include <sys/auxv.h>

#include <vector>

#include "text/search_kernels.h"

namespace {

constexpr unsigned long kHwcapAsimd = 1ul << 1;  // HWCAP_ASIMD of the arm64 kernel

}  // namespace

std::span<const SearchKernels> SearchKernelChoices() {
  static const std::vector<SearchKernels> choices = [] {
    std::vector<SearchKernels> found = {kPortableSearchKernels};
    if ((getauxval(AT_HWCAP) & kHwcapAsimd) != 0) found.push_back({"neon", FindBytePairNeon});
    return found;
  }();
  return choices;
}
