// The search's kernel sets on 32-bit ARM: NEON where the kernel reports it (it is optional on
// ARMv7).
#include <sys/auxv.h>

#include <vector>

#include "text/search_kernels.h"

namespace {

constexpr unsigned long kHwcapNeon = 1ul << 12;  // HWCAP_NEON of the ARM kernel

}  // namespace

std::span<const SearchKernels> SearchKernelChoices() {
  static const std::vector<SearchKernels> choices = [] {
    std::vector<SearchKernels> found = {kPortableSearchKernels};
    if ((getauxval(AT_HWCAP) & kHwcapNeon) != 0) found.push_back({"neon", FindBytePairNeon});
    return found;
  }();
  return choices;
}
