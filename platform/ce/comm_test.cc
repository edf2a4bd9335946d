// Opening a COM port when the host refuses a step: the open fails with the step's error mapped to
// the platform's, and the port is left closed and free (no descriptor, no lock, no exclusivity,
// the line's settings as they were). The refusals are real ones of the host, not simulated. The
// escape functions are checked by the one host call each makes on the line.
#include "platform/ce/comm.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ce/last_error.h"
#include "platform/ce/system_error.h"
#include "platform/device/control.h"
#include "platform/host/host_calls.h"
#include "testing/test_support.h"

namespace {

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

void MapCom1To(const std::string& path) {
  sim::Update([&](sim::DeviceState& state) { state.serialPorts[1] = path; });
}

ce::HANDLE OpenCom1() {
  return ce::CreateFileW(u"COM1:", ce::kGenericRead | ce::kGenericWrite, 0, nullptr,
                         ce::kOpenExisting, 0, nullptr);
}

// A pseudo-terminal pair without a peer: the master side shows the line's settings.
class Line : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    MapCom1To(slave_);
  }
  void TearDown() override {
    close(master_);
    DeviceTest::TearDown();
  }
  termios Settings() const {
    termios settings{};
    EXPECT_EQ(tcgetattr(master_, &settings), 0);
    return settings;
  }
  // Whether the line's exclusive flag is set, as a fresh opener of the slave sees it.
  bool Exclusive() const {
    int fd = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << "the line is still held";
    int exclusive = -1;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
    close(fd);
    return exclusive != 0;
  }

  int master_ = -1;
  std::string slave_;
};

TEST_F(Line, ADeviceThatIsNoTerminalFailsToOpenAndLeavesNothingOpen) {
  TempDir dir;
  TempFile regular("not a line");
  struct Case {
    std::string path;
    ce::DWORD error;
  };
  const Case cases[] = {
      {"/dev/null", ce::kErrorInvalidFunction},
      {regular.path(), ce::kErrorInvalidFunction},
      {dir.path(), ce::kErrorGenFailure},
      {dir.File("missing"), ce::kErrorFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MapCom1To(c.path);
    size_t before = OpenDescriptors();
    EXPECT_EQ(OpenCom1(), ce::InvalidHandleValue());
    EXPECT_EQ(ce::GetLastError(), c.error);
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

void Ignore(int) {}

// What a process in the background of the line's session sees when it opens the line: the kernel
// refuses its raw mode with a SIGTTOU (caught, so the call fails with EINTR) after the open, the
// settings read, the lock and the exclusive flag have all succeeded. The report is one line.
std::string OpenFromTheBackground(const std::string& slave) {
  struct sigaction caught {};
  caught.sa_handler = Ignore;  // no SA_RESTART: the refused call returns
  sigaction(SIGTTOU, &caught, nullptr);
  size_t before = OpenDescriptors();
  ce::HANDLE handle = OpenCom1();
  std::string report = handle == ce::InvalidHandleValue() ? "refused" : "opened";
  report += " error " + std::to_string(ce::GetLastError());
  report += OpenDescriptors() == before ? ", nothing left open" : ", a descriptor left open";
  int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int exclusive = -1;
  ioctl(fd, TIOCGEXCL, &exclusive);
  report += exclusive == 0 ? ", not exclusive" : ", exclusive";
  report += flock(fd, LOCK_EX | LOCK_NB) == 0 ? ", unlocked" : ", locked";
  return report;
}

TEST_F(Line, ARawModeTheLineRefusesFailsTheOpenAndLeavesThePortFree) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t leader = fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    // A session of its own with the line as its terminal, and a child in the background of it.
    alarm(10);
    setsid();
    int terminal = open(slave_.c_str(), O_RDWR | O_CLOEXEC);
    if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(2);
    pid_t background = fork();
    if (background == 0) {
      setpgid(0, 0);
      std::string report = OpenFromTheBackground(slave_);
      bool sent =
          write(pipeFds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
      _exit(sent ? 0 : 1);
    }
    int status = 0;
    waitpid(background, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
  }
  close(pipeFds[1]);
  int status = 0;
  waitpid(leader, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  char report[200] = {};
  ASSERT_GT(read(pipeFds[0], report, sizeof report - 1), 0);
  close(pipeFds[0]);
  EXPECT_EQ(std::string(report), "refused error " + std::to_string(ce::kErrorOperationAborted) +
                                     ", nothing left open, not exclusive, unlocked");
  EXPECT_NE(Settings().c_lflag & ICANON, 0u) << "the line keeps its settings";
  ce::HANDLE handle = OpenCom1();
  ASSERT_NE(handle, ce::InvalidHandleValue()) << "the port is free for the next opener";
  EXPECT_EQ(Settings().c_lflag & ICANON, 0u);
  ce::CloseHandle(handle);
}

// A driver may keep part of a setting and still report success; the line is read back, and a
// setting kept only in part fails with invalid parameter and changes nothing. Locking part of the
// line's settings needs CAP_SYS_ADMIN.
TEST_F(Line, ASettingTheLineKeepsOnlyInPartFailsAndChangesNothing) {
  termios lock{};
  lock.c_lflag = ICANON;
  if (ioctl(master_, TIOCSLCKTRMIOS, &lock) != 0)
    GTEST_SKIP() << "locking line settings needs CAP_SYS_ADMIN (root)";
  EXPECT_EQ(OpenCom1(), ce::InvalidHandleValue());
  EXPECT_EQ(ce::GetLastError(), ce::kErrorInvalidParameter);
  EXPECT_NE(Settings().c_lflag & ICANON, 0u);
  EXPECT_FALSE(Exclusive());

  lock = termios{};
  lock.c_cflag = CSTOPB;
  ASSERT_EQ(ioctl(master_, TIOCSLCKTRMIOS, &lock), 0);
  ce::HANDLE handle = OpenCom1();
  ASSERT_NE(handle, ce::InvalidHandleValue());
  ce::DCB before{};
  ASSERT_TRUE(ce::GetCommState(handle, &before));
  ce::DCB twoStopBits = before;
  twoStopBits.BaudRate = before.BaudRate == 19200 ? 4800 : 19200;
  twoStopBits.StopBits = ce::kTwoStopBits;
  EXPECT_FALSE(ce::SetCommState(handle, &twoStopBits));
  EXPECT_EQ(ce::GetLastError(), ce::kErrorInvalidParameter);
  ce::DCB after{};
  ASSERT_TRUE(ce::GetCommState(handle, &after));
  EXPECT_EQ(after.BaudRate, before.BaudRate);
  EXPECT_EQ(after.StopBits, ce::kOneStopBit);
  ce::CloseHandle(handle);
}

// The exclusive flag belongs to the line, not to a descriptor: an opener that finds the port taken
// must leave the holder's flag alone. (Root passes the flag and is stopped by the lock.)
TEST_F(Line, AnOpenerThatFindsThePortTakenLeavesTheHolderExclusive) {
  ce::HANDLE holder = OpenCom1();
  ASSERT_NE(holder, ce::InvalidHandleValue());
  EXPECT_EQ(OpenCom1(), ce::InvalidHandleValue());
  EXPECT_EQ(ce::GetLastError(), ce::kErrorAccessDenied);
  bool root = geteuid() == 0;
  EXPECT_TRUE(!root || Exclusive());
  ce::CloseHandle(holder);
  EXPECT_TRUE(!root || !Exclusive());
}

// The last flow or modem-line call made on the line, as "tcflow ACTION" or "ioctl REQUEST LINES".
std::string g_lineCall;

TEST_F(Line, EachEscapeFunctionMakesItsOneCallOnTheLine) {
  ce::HANDLE port = OpenCom1();
  ASSERT_NE(port, ce::InvalidHandleValue());
  ce::Host().tcflow.Replace([](int, int action) {
    g_lineCall = "tcflow " + std::to_string(action);
    return 0;
  });
  ce::Host().ioctl.Replace([](int, unsigned long request, void* lines) {
    g_lineCall = "ioctl " + std::to_string(request) + " " +
                 (lines != nullptr ? std::to_string(*static_cast<int*>(lines)) : "none");
    return 0;
  });
  auto ioctlCall = [](unsigned long request, int lines) {
    return "ioctl " + std::to_string(request) + " " + std::to_string(lines);
  };
  struct Case {
    ce::DWORD function;
    std::string call;  // empty: refused as an invalid parameter
  };
  const Case kCases[] = {
      {ce::kSetXoff, "tcflow " + std::to_string(TCOOFF)},
      {ce::kSetXon, "tcflow " + std::to_string(TCOON)},
      {ce::kSetRts, ioctlCall(TIOCMBIS, TIOCM_RTS)},
      {ce::kClrRts, ioctlCall(TIOCMBIC, TIOCM_RTS)},
      {ce::kSetDtr, ioctlCall(TIOCMBIS, TIOCM_DTR)},
      {ce::kClrDtr, ioctlCall(TIOCMBIC, TIOCM_DTR)},
      {ce::kSetBreak, "ioctl " + std::to_string(TIOCSBRK) + " none"},
      {ce::kClrBreak, "ioctl " + std::to_string(TIOCCBRK) + " none"},
      {0, ""},
      {7, ""},
      {10, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.function);
    g_lineCall.clear();
    ce::SetLastError(0);
    EXPECT_EQ(ce::EscapeCommFunction(port, c.function), c.call.empty() ? ce::kFalse : ce::kTrue);
    EXPECT_EQ(g_lineCall, c.call);
    EXPECT_EQ(ce::GetLastError(), c.call.empty() ? ce::kErrorInvalidParameter : 0u);
  }
  ce::RestoreHostCalls();
  ce::CloseHandle(port);
}

}  // namespace
