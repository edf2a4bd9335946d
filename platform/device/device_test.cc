// Tests of the simulated device: injected failures, the test clock and random source, profiles,
// and changes the state file cannot take.
#include "platform/device/device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "platform/ce/display.h"
#include "platform/ce/last_error.h"
#include "platform/ce/power.h"
#include "platform/ce/random.h"
#include "platform/ce/tick_count.h"
#include "platform/device/control.h"
#include "platform/device/state_file.h"
#include "platform/nav61csapi/nav61csapi.h"
#include "runtime/diagnostics.h"
#include "testing/test_support.h"

namespace {

class SimulatedDevice : public DeviceTest {};

TEST_F(SimulatedDevice, TheNthCallOfANamedFunctionFails) {
  sim::FailCall("blSetLevel", 2);
  sim::FailCall("blSetLevel", 4);
  std::vector<bool> fails;
  for (int i = 0; i < 5; ++i) fails.push_back(sim::BeginCall("blSetLevel", "1"));
  EXPECT_EQ(fails, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_FALSE(sim::BeginCall("blGetLevel", ""));
  EXPECT_EQ(sim::Journal().size(), 6u);
  EXPECT_EQ(sim::Journal().front(), "blSetLevel(1)");
}

// An application pays nothing for the journal: it records only while a test switches it on, and
// failures arranged for a call fall due either way.
TEST_F(SimulatedDevice, TheJournalRecordsOnlyWhileSwitchedOn) {
  sim::RecordJournal(false);
  sim::FailCall("blGetLevel", 2);
  EXPECT_EQ(blGetLevel(), 5);
  EXPECT_EQ(blGetLevel(), -1);
  EXPECT_TRUE(sim::Journal().empty());
  sim::RecordJournal(true);
  EXPECT_EQ(blGetLevel(), 5);
  EXPECT_EQ(sim::Journal(), std::vector<std::string>{"blGetLevel()"});
}

TEST_F(SimulatedDevice, TheTestClockMovesOnlyWhenAdvancedAndWraps) {
  sim::UseTestClock(0xFFFFFFF0u);
  EXPECT_EQ(ce::GetTickCount(), 0xFFFFFFF0u);
  sim::AdvanceClock(0x20);
  EXPECT_EQ(ce::GetTickCount(), 0x10u);
  sim::UseRealClock();
  ce::DWORD first = ce::GetTickCount();
  EXPECT_LT(ce::GetTickCount() - first, 1000u);
}

TEST_F(SimulatedDevice, AnInstalledRandomSourceReplacesTheSystemOne) {
  std::mt19937 generator(7);
  std::mt19937 expected(7);
  sim::SetRandomSource([&] { return static_cast<uint32_t>(generator()); });
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ce::DrawRandom(), expected());
  sim::SetRandomSource(nullptr);
  std::vector<uint32_t> draws;
  for (int i = 0; i < 4; ++i) draws.push_back(ce::DrawRandom());
  EXPECT_FALSE(draws[0] == draws[1] && draws[1] == draws[2] && draws[2] == draws[3]);
}

TEST_F(SimulatedDevice, ResetReadsTheProfileNamedByTheEnvironment) {
  TempFile profile("usb.status = 7\nbacklight.level = 11\n");
  setenv("VORELHAL_DEVICE", profile.path().c_str(), 1);
  auto capture = std::make_unique<DiagnosticCapture>();
  sim::Reset();
  std::string problems = capture->Text();
  capture.reset();
  unsetenv("VORELHAL_DEVICE");
  EXPECT_EQ(sim::Snapshot().usbStatus, 7);
  EXPECT_EQ(sim::Snapshot().backlightLevel, 5u);
  EXPECT_NE(problems.find(profile.path() + ":2: bad value '11' for backlight.level"),
            std::string::npos)
      << problems;
}

}  // namespace

namespace {

// Each call that changes the device, with what it answers when the change cannot be stored and
// whether the change shows in the state.
struct Change {
  const char* name;
  std::function<bool()> failsAsOnTheDevice;
  std::function<bool(const sim::DeviceState&)> changed;
};

std::vector<Change> ChangingCalls() {
  auto setPower = [] {
    char record[12] = {12, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};  // {12, 1, off}
    return ce::ExtEscape(ce::GetDC(nullptr), ce::kSetPowerManagement, 12, record, 0, nullptr);
  };
  return {
      {"blSetLevel", [] { return blSetLevel(1) == 0; },
       [](const sim::DeviceState& s) { return s.backlightLevel == 1; }},
      {"usbSetFunctionMode", [] { return usbSetFunctionMode(7) == 0; },
       [](const sim::DeviceState& s) { return s.usbFunctionMode == 7; }},
      {"ExtEscape", [&] { return setPower() == -1 && ce::GetLastError() == ce::kErrorGenFailure; },
       [](const sim::DeviceState& s) { return s.displayPower == ce::kDisplayOff; }},
      {"SetSystemPowerState",
       [] {
         return ce::SetSystemPowerState(nullptr, ce::kPowerStateSuspend, ce::kPowerForce) == 0 &&
                ce::GetLastError() == ce::kErrorGenFailure;
       },
       [](const sim::DeviceState& s) { return s.suspendCount == 1; }},
      {"Update", [] { return !sim::Update([](sim::DeviceState& s) { s.usbStatus = 9; }); },
       [](const sim::DeviceState& s) { return s.usbStatus == 9; }},
  };
}

// A change the state file cannot take fails the call that made it, as a failed call on the device
// does, and is undone: the process goes on with the device as it was. The file fails at the load
// (a directory in its place) or at the write (a rename the host refuses).
TEST_F(SimulatedDevice, AChangeTheStateFileCannotTakeFailsTheCallAndIsUndone) {
  for (bool atLoad : {true, false}) {
    for (const Change& change : ChangingCalls()) {
      SCOPED_TRACE(std::string(atLoad ? "load " : "write ") + change.name);
      TempDir dir;
      std::ofstream(dir.File("device.txt")) << "state = device.state\n";
      setenv("VORELHAL_DEVICE", dir.File("device.txt").c_str(), 1);
      sim::Reset();
      ASSERT_EQ(usbOpenDevice(), 1);
      if (atLoad) {
        std::filesystem::remove(dir.File("device.state"));
        std::filesystem::create_directory(dir.File("device.state"));
      } else {
        ASSERT_TRUE(sim::FailHostCall("rename", 1, ENOSPC));
      }
      auto capture = std::make_unique<DiagnosticCapture>();
      EXPECT_TRUE(change.failsAsOnTheDevice());
      std::string report = capture->Text();
      capture.reset();
      EXPECT_FALSE(change.changed(sim::Snapshot()));
      EXPECT_NE(report.find(dir.File("device.state")), std::string::npos) << report;
      EXPECT_EQ(sim::SharingFailuresSinceReset().stores, 1u);
      EXPECT_EQ(sim::SharingFailuresSinceReset().loads > 0, atLoad);
      unsetenv("VORELHAL_DEVICE");
    }
  }
  sim::Reset();
  EXPECT_EQ(sim::SharingFailuresSinceReset().stores, 0u);
}

}  // namespace
