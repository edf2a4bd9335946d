// The HAL as an application reaches it: libVorelHAL.so opened with dlopen and its exports
// resolved by their undecorated names. halctl drives the device through it, and the tests of the
// exports load the real library with it.
#pragma once

#include <string>

#include "runtime/result.h"

class HalLibrary {
 public:
  HalLibrary() = default;
  HalLibrary(const HalLibrary&) = delete;
  HalLibrary& operator=(const HalLibrary&) = delete;
  ~HalLibrary();

  // Opens the library at `path`; a failure carries the loader's message.
  Result<void> Open(const std::string& path);

  // The export `name` as a function of type `Function`; throws ExportMissing when absent.
  template <class Function>
  Function* Get(const char* name) const {
    return reinterpret_cast<Function*>(Symbol(name));
  }

  struct ExportMissing {
    std::string message;
  };

 private:
  void* Symbol(const char* name) const;
  void* handle_ = nullptr;
};

// The library beside the running program (lib/ next to its bin/, or its own folder), else the
// name alone for the system's search.
std::string DefaultLibraryPath();
