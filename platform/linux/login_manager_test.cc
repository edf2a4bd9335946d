// Tests of the calls to the login manager, driven directly against a private message bus: a
// dbus-daemon of the test's own stands for the system bus and a stand-in login manager logs each
// call it is asked, so no test suspends the machine or touches its backlight. The stand-in can
// answer, refuse or stay silent.
#include "platform/linux/login_manager.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/host_calls.h"
#include "platform/linux/linux_hardware.h"
#include "testing/private_bus.h"
#include "testing/test_support.h"

namespace {

using std::chrono::steady_clock;

// Each call to the login manager, with the line the stand-in logs for it. Only whether the call
// succeeded and its failure are checked, so each result is kept as that part.
struct LoginManagerCall {
  const char* member;
  std::function<ResultStatus()> call;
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
  // The private bus as the system bus, with no login manager on it yet.
  void StartBus() { bus_.Start(); }

  // The private bus and the stand-in login manager on it; `mode` is its optional last argument
  // (a refusal, or --never-answer).
  void StartLoginManager(const std::optional<std::string>& mode = std::nullopt) {
    bus_.StartLoginManager(LOGIN_MANAGER_STANDIN, mode);
  }

  std::string CallLog() const { return bus_.CallLog(); }

  // Each call fails on its time-out, within 6 s.
  static void ExpectEachCallToTimeOut() {
    for (const LoginManagerCall& call : kCalls) {
      SCOPED_TRACE(call.member);
      auto start = steady_clock::now();
      ResultStatus result = call.call();
      auto took = steady_clock::now() - start;
      EXPECT_FALSE(result.ok());
      EXPECT_EQ(result.error(),
                std::string("login manager ") + call.member + ": no answer within 5 s");
      EXPECT_LT(took, std::chrono::seconds(6));
    }
  }

  TempDir dir_;
  PrivateSystemBus bus_{dir_.path()};
};

TEST_F(LoginManager, EachCallIsMadeOnceWithItsArguments) {
  ASSERT_NO_FATAL_FAILURE(StartLoginManager());
  std::string expectedLog;
  for (const LoginManagerCall& call : kCalls) {
    SCOPED_TRACE(call.member);
    ResultStatus result = call.call();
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
    ResultStatus result = call.call();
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
  PrivateSystemBus::UseAddress("unix:path=" + path);
  ExpectEachCallToTimeOut();
  close(listening);
}

TEST_F(LoginManager, WithoutALoginManagerOnTheBusTheCallFailsAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(StartBus());
  for (const LoginManagerCall& call : kCalls) {
    SCOPED_TRACE(call.member);
    ResultStatus result = call.call();
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error().find("(org.freedesktop.DBus.Error.ServiceUnknown)"), std::string::npos)
        << result.error();
  }
}

TEST_F(LoginManager, WithoutABusTheCallFailsAndNamesTheBus) {
  PrivateSystemBus::UseAddress("unix:path=" + dir_.File("no-bus"));
  for (const LoginManagerCall& call : kCalls) {
    SCOPED_TRACE(call.member);
    ResultStatus result = call.call();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("system bus: ", 0), 0U) << result.error();
  }
}

TEST_F(LoginManager, ABacklightNameWithANulIsRefusedBeforeAnyCall) {
  ASSERT_NO_FATAL_FAILURE(StartLoginManager());
  using namespace std::string_view_literals;
  Result<void> result = linuxhw::SetBrightnessThroughLoginManager("intel\0acpi_video0"sv, 1);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error().find("NUL"), std::string::npos) << result.error();
  EXPECT_EQ(ReadFileOrFail(CallLog()), "");
}

// A fake tree under `root` with one backlight, `name`, whose highest level is `max` and whose
// level is `level`; gives the path of its `brightness`.
std::string MakeBacklightTree(const std::string& root, const std::string& name, uint32_t max,
                              uint32_t level) {
  const std::string device = root + "/sys/class/backlight/" + name;
  std::filesystem::create_directories(device);
  std::ofstream(device + "/max_brightness") << max << "\n";
  std::ofstream(device + "/brightness") << level << "\n";
  return device + "/brightness";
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
    MakeBacklightTree(tree.path(), "panel", 15, 3);
    ASSERT_NO_FATAL_FAILURE(StartLoginManager(c.loginManagerMode));
    linuxhw::Settings settings;
    settings.root = tree.path();
    linuxhw::LinuxHardware hardware(settings);
    Result<uint32_t> found = hardware.BacklightLevel();
    ASSERT_TRUE(found.ok()) << found.error();
    ce::FindHostCall("open")->FailFrom(1, c.writeError);
    Result<void> set = hardware.SetBacklightLevel(7);
    ce::RestoreHostCalls();
    EXPECT_EQ(set.ok(), c.succeeds) << (set ? "set" : set.error());
    if (!set) {
      EXPECT_NE(set.error().find(std::strerror(c.writeError)), std::string::npos);
    }
    EXPECT_EQ(ReadFileOrFail(CallLog()), c.logged);
  }
}

// The user the ordinary user's process runs as: the test's own, or `nobody` for a test run as root.
struct OrdinaryUser {
  uid_t uid;
  gid_t gid;
};

// Nothing when the test runs as root and the host has no `nobody` to become.
std::optional<OrdinaryUser> FindOrdinaryUser() {
  if (geteuid() != 0) return OrdinaryUser{geteuid(), getegid()};
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) return std::nullopt;
  return OrdinaryUser{nobody->pw_uid, nobody->pw_gid};
}

// Makes this process `user` for good: no supplementary groups and every id changed, so no root
// privilege is left to override the file's mode. Empty when done, or why it could not be.
std::string Become(const OrdinaryUser& user) {
  if (geteuid() == user.uid) return {};
  if (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
      setresuid(user.uid, user.uid, user.uid) != 0) {
    return std::strerror(errno);
  }
  return {};
}

// As an ordinary user meets it: no injected failure, a `brightness` the process really may not
// write (read-only, and no root to override it), so the level goes through the caller's session
// on the bus and the file stays as it was.
TEST_F(LoginManager, AsAnOrdinaryUserAReadOnlyBacklightIsSetThroughTheSession) {
  std::optional<OrdinaryUser> user = FindOrdinaryUser();
  if (!user) GTEST_SKIP() << "needs an ordinary user: run as root, with no user nobody to become";
  // The tree belongs to the test's user (root, or the ordinary user), as linux.root requires; it
  // and the bus's folder are open to the ordinary user, the attribute is read-only for everyone.
  TempDir tree;
  const std::string brightness = MakeBacklightTree(tree.path(), "intel_backlight", 96000, 24000);
  for (const std::string& folder : {tree.path(), dir_.path()}) {
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0) << folder;
  }
  ASSERT_EQ(chmod(brightness.c_str(), 0444), 0);
  ASSERT_NO_FATAL_FAILURE(StartLoginManager());

  linuxhw::Settings settings;
  settings.root = tree.path();
  // A raw level above 16 bits, as laptop panels have, so a narrowed or scaled value shows.
  ChildProcess asUser(
      [&] {
        std::string refused = Become(*user);
        if (!refused.empty()) {
          std::printf("cannot become user %u: %s\n", static_cast<unsigned>(user->uid),
                      refused.c_str());
          return 1;
        }
        linuxhw::LinuxHardware hardware(settings);
        Result<void> set = hardware.SetBacklightLevel(72000);
        std::printf("%s\n", set ? "set" : set.error().c_str());
        return 0;
      },
      true);
  ASSERT_TRUE(asUser.started());
  std::optional<std::string> said = asUser.FirstLine();
  ASSERT_TRUE(said) << "the child said nothing";
  if (said->rfind("cannot become", 0) == 0) GTEST_SKIP() << "needs an ordinary user: " << *said;
  EXPECT_EQ(*said, "set");
  EXPECT_EQ(ReadFileOrFail(CallLog()), "SetBrightness(backlight, intel_backlight, 72000)\n");
  EXPECT_EQ(ReadFileOrFail(brightness), "24000\n");
}

}  // namespace
