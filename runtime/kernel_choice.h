// The kernel set a vectorised routine uses: the best of its choices (the last), looked up on
// first use, or the one a test has put in its place. An atomic pointer, so that a lookup racing
// another costs nothing wrong.
#pragma once

#include <atomic>
#include <span>

template <class Kernels, std::span<const Kernels> (*Choices)()>
class KernelChoice {
 public:
  static const Kernels& Current() {
    const Kernels* current = current_.load(std::memory_order_relaxed);
    if (current == nullptr) {
      current = &Choices().back();
      current_.store(current, std::memory_order_relaxed);
    }
    return *current;
  }
  static void Use(const Kernels& kernels) { current_.store(&kernels, std::memory_order_relaxed); }

 private:
  static inline std::atomic<const Kernels*> current_{nullptr};
};
