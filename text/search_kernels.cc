// The search's current kernel set: the best choice, looked up on first use, or the one a test
// has put in its place. An atomic pointer, so that a lookup racing another costs nothing wrong.
#include "text/search_kernels.h"

#include <atomic>

namespace {

std::atomic<const SearchKernels*> g_currentKernels{nullptr};

}  // namespace

const SearchKernels& CurrentSearchKernels() {
  const SearchKernels* current = g_currentKernels.load(std::memory_order_relaxed);
  if (current == nullptr) {
    current = &SearchKernelChoices().back();
    g_currentKernels.store(current, std::memory_order_relaxed);
  }
  return *current;
}

void UseSearchKernels(const SearchKernels& kernels) {
  g_currentKernels.store(&kernels, std::memory_order_relaxed);
}
