// The codec's current kernel set, chosen as runtime/kernel_choice.h says.
#include "codepage/utf8_kernels.h"

#include "runtime/kernel_choice.h"

namespace {

using Choice = KernelChoice<Utf8Kernels, Utf8KernelChoices>;

}  // namespace

const Utf8Kernels& CurrentUtf8Kernels() {
  return Choice::Current();
}

void UseUtf8Kernels(const Utf8Kernels& kernels) {
  Choice::Use(kernels);
}
