// The kernel sets of 64-bit ARM: NEON (Advanced SIMD) where the kernel reports it, as it does on
// every processor Linux runs on there.
#include <sys/auxv.h>

#include <vector>

#include "codepage/utf8_kernels.h"

namespace {

constexpr unsigned long kHwcapAsimd = 1ul << 1;  // HWCAP_ASIMD of the arm64 kernel

}  // namespace

std::span<const Utf8Kernels> Utf8KernelChoices() {
  static const std::vector<Utf8Kernels> choices = [] {
    std::vector<Utf8Kernels> found = {kPortableUtf8Kernels};
    if ((getauxval(AT_HWCAP) & kHwcapAsimd) != 0) {
      found.push_back({"neon", DecodeStepsNeon, EncodeStepsNeon});
    }
    return found;
  }();
  return choices;
}
