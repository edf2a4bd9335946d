// The kernel sets of a processor without a vector back-end here: the portable loops alone.
#include "codepage/utf8_kernels.h"

std::span<const Utf8Kernels> Utf8KernelChoices() {
  static const Utf8Kernels choices[] = {kPortableUtf8Kernels};
  return choices;
}
