// Tests of the calls to the login manager, driven directly against a private message bus: a
// dbus-daemon of the test's own stands for the system bus and a stand-in login manager logs each
// call it is asked, so no test suspends the machine or touches its backlight. The stand-in can
// answer, refuse or stay silent.
#include "platform/linux/login_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ce/host_calls.h"
#include "platform/linux/linux_hardware.h"
#include "testing/test_support.h"

namespace {

using std::chrono::steady_clock;

// Generous, for a loaded machine: a slow start is waited for, only a stuck one fails the test.
constexpr auto kStartBound = std::chrono::seconds(60);

// A program the test started, its standard output a pipe to the test; killed and reaped when the
// object goes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Ends with the test process even when that one dies without its teardown.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(output[1], STDOUT_FILENO);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(output[1]);
    output_ = output[0];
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
    if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != 0) pid_ = -1;
    return pid_ > 0;
  }

  // The first line of its output without the line end, or nothing when none came within the bound.
  std::optional<std::string> FirstLine() {
    std::string line;
    auto deadline = steady_clock::now() + kStartBound;
    while (steady_clock::now() < deadline) {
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

// Each call to the login manager, with the line the stand-in logs for it.
struct LoginManagerCall {
  const char* member;
  std::function<Result<bool>()> call;
  const char* logged;
};
const LoginManagerCall kCalls[] = {
    {"Suspend", [] { return linuxhw::SuspendThroughLoginManager(); }, "Suspend(false)\n"},
    // A raw level above 16 bits, as laptop panels have, so a narrowed value shows.
    {"SetBrightness",
     [] { return linuxhw::SetBrightnessThroughLoginManager("intel_backlight", 96000); },
     "SetBrightness(backlight, intel_backlight, 96000)\n"},
};

class LoginManager : public ::testing::Test {
 protected:
  void SetUp() override {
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
  }

  // A private bus as the system bus, with no login manager on it yet.
  void StartBus() {
    bus_.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                          "--address=unix:path=" + dir_.File("bus"),
                                          "--print-address"});
    ASSERT_TRUE(bus_->started());
    std::optional<std::string> address = bus_->FirstLine();
    ASSERT_TRUE(address) << "dbus-daemon gave no address";
    address_ = *address;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
  }

  // The private bus and the stand-in login manager on it, owning its name; `mode` is its optional
  // last argument (a refusal, or --never-answer).
  void StartLoginManager(std::optional<std::string> mode = std::nullopt) {
    ASSERT_NO_FATAL_FAILURE(StartBus());
    std::vector<std::string> argv{LOGIN_MANAGER_STANDIN, address_, CallLog()};
    if (mode) argv.push_back(*mode);
    loginManager_.emplace(argv);
    ASSERT_TRUE(loginManager_->started());
    auto deadline = steady_clock::now() + kStartBound;
    while (NameHasOwner(address_, "org.freedesktop.login1") != true) {
      ASSERT_TRUE(loginManager_->Running()) << "the stand-in login manager ended";
      ASSERT_LT(steady_clock::now(), deadline) << "no owner of org.freedesktop.login1";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::string CallLog() const { return dir_.File("calls"); }

  // Each call fails on its time-out, within 6 s.
  static void ExpectEachCallToTimeOut() {
    for (const LoginManagerCall& call : kCalls) {
      SCOPED_TRACE(call.member);
      auto start = steady_clock::now();
      Result<bool> result = call.call();
      auto took = steady_clock::now() - start;
      EXPECT_FALSE(result.ok());
      EXPECT_EQ(result.error(),
                std::string("login manager ") + call.member + ": no answer within 5 s");
      EXPECT_LT(took, std::chrono::seconds(6));
    }
  }

  TempDir dir_;
  std::string address_;
  std::optional<Child> bus_;
  std::optional<Child> loginManager_;
  std::optional<std::string> previousAddress_;
};

TEST_F(LoginManager, EachCallIsMadeOnceWithItsArguments) {
  ASSERT_NO_FATAL_FAILURE(StartLoginManager());
  std::string expectedLog;
  for (const LoginManagerCall& call : kCalls) {
    SCOPED_TRACE(call.member);
    Result<bool> result = call.call();
    EXPECT_TRUE(result.ok()) << result.error();
    expectedLog += call.logged;
    EXPECT_EQ(ReadFileOrFail(CallLog()), expectedLog);
  }
}

TEST_F(LoginManager, ARefusalFailsTheCallWithTheErrorsMessageAndName) {
  ASSERT_NO_FATAL_FAILURE(StartLoginManager("not in the active session"));
  std::string expectedLog;
  for (const LoginManagerCall& call : kCalls) {
    SCOPED_TRACE(call.member);
    Result<bool> result = call.call();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), std::string("login manager ") + call.member +
                                  ": not in the active session"
                                  " (org.freedesktop.DBus.Error.AccessDenied)");
    expectedLog += call.logged;
    EXPECT_EQ(ReadFileOrFail(CallLog()), expectedLog);
  }
}

TEST_F(LoginManager, ALoginManagerThatNeverAnswersFailsTheCallWithinSixSeconds) {
  ASSERT_NO_FATAL_FAILURE(StartLoginManager("--never-answer"));
  ExpectEachCallToTimeOut();
  // Both calls reached it: the time-out, not the way there, failed them.
  EXPECT_EQ(ReadFileOrFail(CallLog()), std::string(kCalls[0].logged) + kCalls[1].logged);
}

TEST_F(LoginManager, ABusThatNeverAnswersFailsTheCallWithinSixSeconds) {
  // A socket that takes connections and never speaks: the bus itself is stuck.
  int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = dir_.File("silent-bus");
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 8), 0);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  ExpectEachCallToTimeOut();
  close(listening);
}

TEST_F(LoginManager, WithoutALoginManagerOnTheBusTheCallFailsAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(StartBus());
  for (const LoginManagerCall& call : kCalls) {
    SCOPED_TRACE(call.member);
    Result<bool> result = call.call();
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error().find("(org.freedesktop.DBus.Error.ServiceUnknown)"), std::string::npos)
        << result.error();
  }
}

TEST_F(LoginManager, WithoutABusTheCallFailsAndNamesTheBus) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir_.File("no-bus")).c_str(), 1);
  for (const LoginManagerCall& call : kCalls) {
    SCOPED_TRACE(call.member);
    Result<bool> result = call.call();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("system bus: ", 0), 0U) << result.error();
  }
}

TEST_F(LoginManager, ABacklightNameWithANulIsRefusedBeforeAnyCall) {
  ASSERT_NO_FATAL_FAILURE(StartLoginManager());
  using namespace std::string_view_literals;
  Result<bool> result = linuxhw::SetBrightnessThroughLoginManager("intel\0acpi_video0"sv, 1);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error().find("NUL"), std::string::npos) << result.error();
  EXPECT_EQ(ReadFileOrFail(CallLog()), "");
}

// The Linux backlight asks the login manager only when this process may not write `brightness`
// (as an ordinary user may not), and the host's refusal stays in the reason when both fail.
TEST_F(LoginManager, ABacklightThisProcessMayNotWriteIsSetThroughTheSession) {
  struct Case {
    const char* what;
    int writeError;
    std::optional<std::string> loginManagerMode;
    bool succeeds;
    const char* logged;
  };
  const Case cases[] = {
      {"read-only attribute", EACCES, std::nullopt, true, "SetBrightness(backlight, panel, 7)\n"},
      {"read-only file system", EROFS, std::nullopt, true, "SetBrightness(backlight, panel, 7)\n"},
      {"the session refuses", EACCES, "not in the active session", false,
       "SetBrightness(backlight, panel, 7)\n"},
      {"a failing disk is no matter for the session", EIO, std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tree;
    std::filesystem::create_directories(tree.File("sys/class/backlight/panel"));
    for (auto [attribute, value] : {std::pair{"max_brightness", "15\n"}, {"brightness", "3\n"}}) {
      std::ofstream(tree.File(std::string("sys/class/backlight/panel/") + attribute)) << value;
    }
    ASSERT_NO_FATAL_FAILURE(StartLoginManager(c.loginManagerMode));
    linuxhw::Settings settings;
    settings.root = tree.path();
    linuxhw::LinuxHardware hardware(settings);
    Result<uint32_t> found = hardware.BacklightLevel();
    ASSERT_TRUE(found.ok()) << found.error();
    ce::FindHostCall("open")->FailFrom(1, c.writeError);
    Result<bool> set = hardware.SetBacklightLevel(7);
    ce::RestoreHostCalls();
    EXPECT_EQ(set.ok(), c.succeeds) << (set ? "set" : set.error());
    if (!set) {
      EXPECT_NE(set.error().find(std::strerror(c.writeError)), std::string::npos);
    }
    std::error_code missing;
    EXPECT_EQ(std::filesystem::exists(CallLog(), missing) ? ReadFileOrFail(CallLog()) : "",
              c.logged);
    loginManager_.reset();
    bus_.reset();
    std::filesystem::remove(CallLog(), missing);
    std::filesystem::remove(dir_.File("bus"), missing);
  }
}

}  // namespace
