// A fixture that loads the real libVorelHAL.so with dlopen for each test and unloads it after,
// so every test meets the library as freshly loaded, with the simulated device reset.
#pragma once

#include <memory>
#include <string>

#include "hal_loader/hal_library.h"
#include "testing/test_support.h"

class HalTest : public DeviceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The export `name` of the loaded library, as a function of type `Function`.
  template <class Function>
  Function* Export(const char* name) {
    return hal_->Get<Function>(name);
  }

  // Unloads and loads the library again (its state back to load time; the device keeps its own).
  void Reload();

 private:
  std::unique_ptr<HalLibrary> hal_;
};
