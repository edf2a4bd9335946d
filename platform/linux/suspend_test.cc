// Tests of the Linux back-end's suspend through the real libVorelHAL.so against a private message
// bus: a dbus-daemon of the test's own stands for the system bus and a stand-in login manager
// counts the Suspend calls it is asked, so no test ever suspends the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hal/vorelhal.h"
#include "platform/ce/last_error.h"
#include "testing/hal_test.h"

namespace {

// Generous, for a loaded machine: a slow start is waited for, only a stuck one fails the test.
constexpr auto kStartBound = std::chrono::seconds(60);

// A program the test started; it is killed and waited for when the object goes.
class Child {
 public:
  // Starts `argv` (found on PATH); with `captureOutput` its standard output is a pipe to us.
  Child(const std::vector<std::string>& argv, bool captureOutput) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int output[2] = {-1, -1};
    if (captureOutput && pipe2(output, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Ends with the test process even when that one dies without its teardown.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (captureOutput) dup2(output[1], STDOUT_FILENO);
      execvp(args[0], args.data());
      _exit(127);
    }
    if (captureOutput) {
      close(output[1]);
      output_ = output[0];
    }
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // False once the program has ended (it is then reaped).
  bool Running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }

  // The first line of its output without the line end, or nothing when none came within the bound.
  std::optional<std::string> FirstLine() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + kStartBound;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{output_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char c;
      if (read(output_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// Whether `name` has an owner on the bus at `address`; nothing when the bus cannot be asked.
std::optional<bool> NameHasOwner(const std::string& address, const char* name) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return std::nullopt;
  sd_bus_set_address(bus, address.c_str());
  sd_bus_set_bus_client(bus, 1);
  std::optional<bool> owned;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int hasOwner = 0;
  if (sd_bus_start(bus) >= 0 &&
      sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name) >= 0 &&
      sd_bus_message_read(reply, "b", &hasOwner) >= 0) {
    owned = hasOwner != 0;
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return owned;
}

class SuspendThroughLoginManager : public HalTest {
 protected:
  void SetUp() override {
    HalTest::SetUp();
    const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (previous != nullptr) previousAddress_ = previous;
  }
  void TearDown() override {
    loginManager_.reset();
    bus_.reset();
    if (previousAddress_) {
      setenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress_->c_str(), 1);
    } else {
      unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    HalTest::TearDown();
  }

  // The Linux back-end with the profile lines `lines`.
  static void UseProfile(const std::string& lines) {
    StartFromProfile("platform = linux\n" + lines);
  }

  // A private bus as the system bus, and the stand-in login manager on it, owning its name. With a
  // `refusal` it refuses every Suspend with that text.
  void StartLoginManager(const char* refusal = nullptr) {
    bus_.emplace(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                 "--address=unix:path=" + dir_.File("bus"), "--print-address"},
        true);
    ASSERT_TRUE(bus_->started());
    std::optional<std::string> address = bus_->FirstLine();
    ASSERT_TRUE(address) << "dbus-daemon gave no address";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address->c_str(), 1);

    std::vector<std::string> argv{LOGIN_MANAGER_STANDIN, *address, CallLog()};
    if (refusal != nullptr) argv.push_back(refusal);
    loginManager_.emplace(argv, false);
    ASSERT_TRUE(loginManager_->started());
    auto deadline = std::chrono::steady_clock::now() + kStartBound;
    while (NameHasOwner(*address, "org.freedesktop.login1") != true) {
      ASSERT_TRUE(loginManager_->Running()) << "the stand-in login manager ended";
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no owner of org.freedesktop.login1";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::string CallLog() const { return dir_.File("calls"); }

  // The call's result, its last error and what it said on standard error.
  struct Outcome {
    HAL_BOOL result;
    ce::DWORD lastError;
    std::string said;
  };
  Outcome Suspend() {
    ce::SetLastError(0);
    testing::internal::CaptureStderr();
    HAL_BOOL result = Export<HAL_BOOL()>("HAL_PowerShutdown")();
    ce::DWORD lastError = ce::GetLastError();
    return {result, lastError, testing::internal::GetCapturedStderr()};
  }

  TempDir dir_;
  std::optional<Child> bus_;
  std::optional<Child> loginManager_;
  std::optional<std::string> previousAddress_;
};

TEST_F(SuspendThroughLoginManager, AnAllowedSuspendAsksTheLoginManagerOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLoginManager());
  ASSERT_NO_FATAL_FAILURE(UseProfile("linux.suspend = allow\n"));
  Outcome outcome = Suspend();
  EXPECT_EQ(outcome.result, 1) << outcome.said;
  EXPECT_EQ(ReadFileOrFail(CallLog()), "Suspend(false)\n");
}

TEST_F(SuspendThroughLoginManager, ARefusalFailsTheCallAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(
      StartLoginManager("suspend refused: another program holds the inhibitor"));
  ASSERT_NO_FATAL_FAILURE(UseProfile("linux.suspend = allow\n"));
  Outcome outcome = Suspend();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.lastError, ce::kErrorGenFailure);
  EXPECT_NE(outcome.said.find(
                "login manager Suspend: suspend refused: another program holds the inhibitor"),
            std::string::npos)
      << outcome.said;
  EXPECT_EQ(ReadFileOrFail(CallLog()), "Suspend(false)\n");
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
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir_.File("no-bus")).c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(UseProfile("linux.suspend = allow\n"));
  Outcome outcome = Suspend();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.lastError, ce::kErrorGenFailure);
  EXPECT_NE(outcome.said.find("system bus: "), std::string::npos) << outcome.said;
}

}  // namespace
