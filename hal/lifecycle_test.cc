// Tests of the lifecycle exports: opening and its retries, close, the version text, boilerplate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hal/vorelhal.h"
#include "platform/device/control.h"
#include "strings/dstring.h"
#include "testing/hal_test.h"

namespace {

long CountCalls(const std::string& call) {
  auto journal = sim::Journal();
  return std::count(journal.begin(), journal.end(), call);
}

class Lifecycle : public HalTest {
 protected:
  HAL_BOOL Init() { return Export<HAL_BOOL()>("HAL_INIT")(); }
  int32_t Close() { return Export<int32_t()>("HAL_CLOSE")(); }
};

TEST_F(Lifecycle, AFailedOpenIsReportedAndRetriedByTheNextInit) {
  sim::Update([](sim::DeviceState& s) { s.usbOpenSucceeds = false; });
  EXPECT_EQ(Init(), 0);
  EXPECT_EQ(Init(), 0);
  sim::Update([](sim::DeviceState& s) { s.usbOpenSucceeds = true; });
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(CountCalls("usbOpenDevice()"), 3);
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(CountCalls("usbOpenDevice()"), 3);
}

TEST_F(Lifecycle, InitAfterCloseDoesNotReopen) {
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(Close(), 1);
  EXPECT_FALSE(sim::Snapshot().usbDeviceOpen);
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(CountCalls("usbOpenDevice()"), 1);
  EXPECT_EQ(Close(), 0);  // the platform's result for a layer that is not open, unchanged
}

TEST_F(Lifecycle, AnInjectedOpenFailureIsReportedOnce) {
  sim::FailCall("usbOpenDevice");
  EXPECT_EQ(Init(), 0);
  EXPECT_EQ(Init(), 1);
}

TEST_F(Lifecycle, VersionAppendsToTheCallersString) {
  auto version = Export<DString&(DString&)>("HAL_VorelHAL_Version");
  DString empty;
  EXPECT_EQ(&version(empty), &empty);
  EXPECT_STREQ(empty.Text(), "ZUVEK_9");
  DString x("x");
  version(x);
  EXPECT_STREQ(x.Text(), "xZUVEK_9");
}

TEST_F(Lifecycle, BoilerplateExports) {
  EXPECT_EQ(Export<int32_t()>("fnVorelHAL")(), 42);
  EXPECT_EQ(*Export<int32_t>("nVorelHAL"), 0);
  // CVorelHAL's members, by their C++ names: the constructor leaves the (empty) object alone and
  // copy assignment returns the left-hand object.
  alignas(8) unsigned char left[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char right[8] = {};
  Export<void(void*)>("_ZN9CVorelHALC1Ev")(left);
  EXPECT_EQ(left[0], 1);
  EXPECT_EQ(Export<void*(void*, const void*)>("_ZN9CVorelHALaSERKS_")(left, right), left);
  EXPECT_EQ(left[7], 8);
}

}  // namespace
