// The fixture that loads a fresh libVorelHAL.so for each test, over a freshly reset simulated
// device, and unloads it afterwards.
#include "testing/hal_test.h"

void HalTest::SetUp() {
  DeviceTest::SetUp();
  Reload();
}

void HalTest::TearDown() {
  hal_.reset();
  DeviceTest::TearDown();
}

void HalTest::Reload() {
  hal_.reset();
  hal_ = std::make_unique<HalLibrary>();
  Result<void> opened = hal_->Open(VORELHAL_LIBRARY);
  ASSERT_TRUE(opened.ok()) << opened.error();
}
