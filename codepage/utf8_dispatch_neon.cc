// The kernel sets of ARM, 32- and 64-bit: NEON where the processor has it.
#include <vector>

#include "codepage/utf8_kernels.h"
#include "runtime/vector_units.h"

std::span<const Utf8Kernels> Utf8KernelChoices() {
  static const std::vector<Utf8Kernels> choices = [] {
    std::vector<Utf8Kernels> found = {kPortableUtf8Kernels};
    if (ProcessorVectorUnits().neon) found.push_back({"neon", DecodeStepsNeon, EncodeStepsNeon});
    return found;
  }();
  return choices;
}
