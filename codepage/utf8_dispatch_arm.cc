// The kernel sets of 32-bit ARM: NEON where the kernel reports it (it is optional on ARMv7).
#include <sys/auxv.h>

#include <vector>

#include "codepage/utf8_kernels.h"

namespace {

constexpr unsigned long kHwcapNeon = 1ul << 12;  // HWCAP_NEON of the ARM kernel

}  // namespace

std::span<const Utf8Kernels> Utf8KernelChoices() {
  static const std::vector<Utf8Kernels> choices = [] {
    std::vector<Utf8Kernels> found = {kPortableUtf8Kernels};
    if ((getauxval(AT_HWCAP) & kHwcapNeon) != 0) {
      found.push_back({"neon", DecodeStepsNeon, EncodeStepsNeon});
    }
    return found;
  }();
  return choices;
}
