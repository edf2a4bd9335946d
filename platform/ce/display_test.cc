// Tests of the display driver stand-in: its support query, power records and contexts.
#include "platform/ce/display.h"

#include <gtest/gtest.h>

#include "platform/ce/last_error.h"
#include "platform/device/control.h"
#include "runtime/byte_order.h"
#include "testing/test_support.h"

namespace {

// Both helpers send their escape through ExtEscape on the screen context and return its raw
// answer, so tests can tell 1 (done), 0 (not implemented) and -1 (error) apart.
class DisplayDriver : public DeviceTest {
 protected:
  int Query(uint32_t escape) {
    char code[4];
    StoreLe32(code, escape);
    return ce::ExtEscape(ce::GetDC(nullptr), ce::kQueryEscSupport, 4, code, 0, nullptr);
  }
  // Builds the record field by field because PowerRecord's constructor always stores a valid size
  // and version.
  int SetPower(uint32_t size, uint32_t version, uint32_t state) {
    char record[12];
    StoreLe32(record, size);
    StoreLe32(record + 4, version);
    StoreLe32(record + 8, state);
    return ce::ExtEscape(ce::GetDC(nullptr), ce::kSetPowerManagement, 12, record, 0, nullptr);
  }
};

TEST_F(DisplayDriver, AnswersTheSupportQueryAsItsProfileSays) {
  EXPECT_EQ(Query(ce::kSetPowerManagement), 1);
  EXPECT_EQ(Query(ce::kGetPowerManagement), 1);
  EXPECT_EQ(Query(0x1234), 0);
  sim::Update([](sim::DeviceState& s) { s.displayPowerControl = false; });
  EXPECT_EQ(Query(ce::kSetPowerManagement), 0);
  // The driver checks power control before the record, so even a valid "off" record gets 0 and the
  // display stays on.
  EXPECT_EQ(SetPower(12, 1, 4), 0);
  EXPECT_EQ(sim::Snapshot().displayPower, ce::kDisplayOn);
}

TEST_F(DisplayDriver, TakesOnlyWellFormedPowerRecords) {
  EXPECT_EQ(SetPower(12, 1, 4), 1);
  EXPECT_EQ(sim::Snapshot().displayPower, ce::kDisplayOff);
  // Each row breaks one rule: size 11, version 2, then states 0 and 5, just outside 1..4.
  struct Bad {
    uint32_t size, version, state;
  } bad[] = {{11, 1, 2}, {12, 2, 2}, {12, 1, 0}, {12, 1, 5}};
  for (const Bad& b : bad) {
    EXPECT_EQ(SetPower(b.size, b.version, b.state), -1);
    EXPECT_EQ(ce::GetLastError(), ce::kErrorInvalidParameter);
  }
  EXPECT_EQ(sim::Snapshot().displayPower, ce::kDisplayOff);
}

TEST_F(DisplayDriver, OnlyTheScreenHasAContext) {
  int window = 0;
  EXPECT_EQ(ce::GetDC(&window), nullptr);
  // The context is checked before the input, so the missing query code does not turn this into an
  // invalid parameter error.
  EXPECT_EQ(ce::ExtEscape(nullptr, ce::kQueryEscSupport, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(ce::GetLastError(), ce::kErrorInvalidHandle);
  EXPECT_EQ(ce::ReleaseDC(nullptr, ce::GetDC(nullptr)), 1);
}

}  // namespace
