// Tests of the Linux back-end's suspend through the real libVorelHAL.so against a private message
// bus: a dbus-daemon of the test's own stands for the system bus and a stand-in login manager
// counts the Suspend calls it is asked, so no test ever suspends the machine.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "hal/vorelhal.h"
#include "platform/ce/last_error.h"
#include "runtime/diagnostics.h"
#include "testing/hal_test.h"
#include "testing/private_bus.h"

namespace {

class SuspendThroughLoginManager : public HalTest {
 protected:
  // The Linux back-end with the profile lines `lines`.
  static void UseProfile(const std::string& lines) {
    StartFromProfile("platform = linux\n" + lines);
  }

  // A private bus as the system bus, and the stand-in login manager on it. With a `refusal` it
  // refuses every Suspend with that text; with --never-answer it answers none.
  void StartLoginManager(const std::optional<std::string>& mode = std::nullopt) {
    bus_.StartLoginManager(LOGIN_MANAGER_STANDIN, mode);
  }

  std::string CallLog() const { return bus_.CallLog(); }

  // The call's result, its last error and what it said through the diagnostics sink.
  struct Outcome {
    HAL_BOOL result;
    ce::DWORD lastError;
    std::string said;
  };
  Outcome Suspend() {
    ce::SetLastError(0);
    DiagnosticCapture said;
    HAL_BOOL result = Export<HAL_BOOL()>("HAL_PowerShutdown")();
    ce::DWORD lastError = ce::GetLastError();
    return {result, lastError, said.Text()};
  }

  TempDir dir_;
  PrivateSystemBus bus_{dir_.path()};
};

TEST_F(SuspendThroughLoginManager, AnAllowedSuspendAsksTheLoginManagerOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLoginManager());
  ASSERT_NO_FATAL_FAILURE(UseProfile("linux.suspend = allow\n"));
  Outcome outcome = Suspend();
  EXPECT_EQ(outcome.result, 1) << outcome.said;
  EXPECT_EQ(ReadFileOrFail(CallLog()), "Suspend(false)\n");
}

// A login manager that refuses, or never answers, fails the call within 6 s with the reason; the
// call reached it either way.
TEST_F(SuspendThroughLoginManager, ARefusalOrNoAnswerFailsTheCallWithinSixSecondsAndSaysSo) {
  struct Case {
    const char* mode;
    const char* said;
  };
  const Case cases[] = {
      {"suspend refused: another program holds the inhibitor",
       "login manager Suspend: suspend refused: another program holds the inhibitor"},
      {"--never-answer", "login manager Suspend: no answer within 5 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_NO_FATAL_FAILURE(StartLoginManager(c.mode));
    ASSERT_NO_FATAL_FAILURE(UseProfile("linux.suspend = allow\n"));
    auto start = std::chrono::steady_clock::now();
    Outcome outcome = Suspend();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.lastError, ce::kErrorGenFailure);
    EXPECT_NE(outcome.said.find(c.said), std::string::npos) << outcome.said;
    EXPECT_EQ(ReadFileOrFail(CallLog()), "Suspend(false)\n");
  }
}

TEST_F(SuspendThroughLoginManager, UnlessTheProfileAllowsItNoCallIsMade) {
  ASSERT_NO_FATAL_FAILURE(StartLoginManager());
  for (const char* lines : {"", "linux.suspend = refuse\n"}) {
    SCOPED_TRACE(lines);
    ASSERT_NO_FATAL_FAILURE(UseProfile(lines));
    Outcome outcome = Suspend();
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.lastError, ce::kErrorAccessDenied);
    EXPECT_EQ(outcome.said, "");
  }
  EXPECT_EQ(ReadFileOrFail(CallLog()), "");
}

TEST_F(SuspendThroughLoginManager, WithoutABusTheCallFailsAndNamesTheBus) {
  PrivateSystemBus::UseAddress("unix:path=" + dir_.File("no-bus"));
  ASSERT_NO_FATAL_FAILURE(UseProfile("linux.suspend = allow\n"));
  Outcome outcome = Suspend();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.lastError, ce::kErrorGenFailure);
  EXPECT_NE(outcome.said.find("system bus: "), std::string::npos) << outcome.said;
}

}  // namespace
