// The library a device command drives, loaded only when a command first asks for it: the offline
// commands (texts, digests, ciphers, decoding codes) run without any library to load, and a device
// command fails with the loader's reason when there is none.
#pragma once

#include <memory>
#include <string>

#include "hal_loader/hal_library.h"
#include "runtime/result.h"

class HalAccess {
 public:
  explicit HalAccess(std::string path) : path_(std::move(path)) {}

  // The library, opened and initialised on the first call; "cannot load PATH: REASON" when the
  // loader refuses it. A device layer that does not open is only a warning: its readings still
  // answer, with its defaults.
  Result<const HalLibrary*> Open();
  // Closes the device layer again, when Open initialised it.
  void Close();

 private:
  std::string path_;
  std::unique_ptr<HalLibrary> library_;
};
