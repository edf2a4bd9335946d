// The codec's current kernel set: the best choice, looked up on first use, or the one a test
// has put in its place. An atomic pointer, so that a lookup racing another costs nothing wrong.
#include "codepage/utf8_kernels.h"

#include <atomic>

namespace {

std::atomic<const Utf8Kernels*> g_currentKernels{nullptr};

}  // namespace

const Utf8Kernels& CurrentUtf8Kernels() {
  const Utf8Kernels* current = g_currentKernels.load(std::memory_order_relaxed);
  if (current == nullptr) {
    current = &Utf8KernelChoices().back();
    g_currentKernels.store(current, std::memory_order_relaxed);
  }
  return *current;
}

void UseUtf8Kernels(const Utf8Kernels& kernels) {
  g_currentKernels.store(&kernels, std::memory_order_relaxed);
}
