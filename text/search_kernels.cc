// The search's current kernel set, chosen as runtime/kernel_choice.h says.
#include "text/search_kernels.h"

#include "runtime/kernel_choice.h"

namespace {

using Choice = KernelChoice<SearchKernels, SearchKernelChoices>;

}  // namespace

const SearchKernels& CurrentSearchKernels() {
  return Choice::Current();
}

void UseSearchKernels(const SearchKernels& kernels) {
  Choice::Use(kernels);
}
