// Loading the HAL on demand for halctl's device commands; see hal_access.h.
#include "tools/halctl/hal_access.h"

#include <iostream>

#include "hal/vorelhal.h"
#include "tools/halctl/command.h"

Result<const HalLibrary*> HalAccess::Open() {
  if (library_ != nullptr) return library_.get();
  auto library = std::make_unique<HalLibrary>();
  Result<void> opened = library->Open(path_);
  if (!opened) {
    return opened.failure(QuotingIn("cannot load " + path_ + ": " + opened.error(), path_));
  }
  library_ = std::move(library);
  if (library_->Get<HAL_BOOL()>("HAL_INIT")() == 0) {
    std::cerr << "halctl: warning: the device layer could not be opened\n";
  }
  return library_.get();
}

void HalAccess::Close() {
  // Called even when HAL_INIT returned 0; the library itself stays loaded.
  if (library_ != nullptr) library_->Get<int32_t()>("HAL_CLOSE")();
}
