// Every entry of the table of host calls, failed in a scenario that reaches it: the stand-in call
// gives its documented result (the mapped last error, or what the call promises instead) and leaves
// no descriptor, handle, thread or lock behind. The walk over the table makes a new entry without
// a row here fail the test.
#include "platform/host/host_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/ce/code_page_conversion.h"
#include "platform/ce/comm.h"
#include "platform/ce/kernel_object.h"
#include "platform/ce/last_error.h"
#include "platform/ce/power.h"
#include "platform/ce/random.h"
#include "platform/ce/system_error.h"
#include "platform/ce/threads.h"
#include "platform/ce/tick_count.h"
#include "platform/device/control.h"
#include "platform/device/profile.h"
#include "platform/device/served_ports.h"
#include "platform/device/state_file.h"
#include "platform/linux/linux_hardware.h"
#include "testing/pty_peer.h"
#include "testing/test_support.h"

namespace {

size_t EntriesIn(const char* folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// Whether a fresh opener of `path` finds it neither locked nor (for a line) exclusive.
bool Free(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int exclusive = 0;
  ioctl(fd, TIOCGEXCL, &exclusive);
  bool free = exclusive == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

std::string Outcome(bool succeeded) {
  return succeeded ? "ok" : "failed, error " + std::to_string(ce::GetLastError());
}

// A COM port over a pseudo-terminal, and a device state shared through a file.
class HostCallFailure : public DeviceTest {
 protected:
  void MapCom1() { peer_.AttachAs(1); }
  void ShareStateThroughFile() {
    sim::DeviceState state;
    state.stateFile = dir_.File("device.state");
    sim::ResetTo(state);
  }

  PtyPeer peer_;
  TempDir dir_;
};

ce::HANDLE OpenCom1() {
  return ce::CreateFileW(u"COM1:", ce::kGenericRead | ce::kGenericWrite, 0, nullptr,
                         ce::kOpenExisting, 0, nullptr);
}

// The failure is armed only once the scenario has what it needs, so it falls on the step tested.
void Arm(const char* call, int error) {
  ASSERT_TRUE(sim::FailHostCall(call, 1, error)) << call;
}

std::string OpenPort(const char* call, int error) {
  Arm(call, error);
  ce::HANDLE port = OpenCom1();
  std::string outcome = Outcome(port != ce::InvalidHandleValue());
  if (port != ce::InvalidHandleValue()) ce::CloseHandle(port);
  return outcome;
}

// Runs `step` on an open port with the failure armed just before it.
template <class Step>
std::string OnOpenPort(const char* call, int error, Step step) {
  ce::HANDLE port = OpenCom1();
  if (port == ce::InvalidHandleValue()) return "the port did not open";
  Arm(call, error);
  std::string outcome = step(port);
  if (call != std::string("close")) ce::CloseHandle(port);
  return outcome;
}

// A read that waits for bytes that never come, for the waiting steps.
std::string ReadWaiting(ce::HANDLE port) {
  ce::COMMTIMEOUTS timeouts{0, 0, 20, 0, 0};
  ce::SetCommTimeouts(port, &timeouts);
  char buffer[4];
  ce::DWORD read = 0;
  return Outcome(ce::ReadFile(port, buffer, sizeof buffer, &read, nullptr));
}

std::string WriteSome(ce::HANDLE port) {
  ce::DWORD written = 0;
  return Outcome(ce::WriteFile(port, "abc", 3, &written, nullptr));
}

std::string ClosePort(ce::HANDLE port) {
  return Outcome(ce::CloseHandle(port));
}

std::string StopOutput(ce::HANDLE port) {
  return Outcome(ce::EscapeCommFunction(port, ce::kSetXoff));
}

// A change of the shared device state: a suspend, counted in the state file.
std::string Suspend(const char* call, int error) {
  Arm(call, error);
  return Outcome(ce::SetSystemPowerState(nullptr, ce::kPowerStateSuspend, 0) != 0);
}

// The same after another process changed the shared state, so that the file is read again.
std::string SuspendAfterAnotherChange(const char* call, int error) {
  sim::StateFile other(sim::Snapshot().stateFile, sim::DeviceState{});
  sim::DeviceState state;
  other.Acquire(state);
  state.usbStatus = 5;
  other.Release(state);
  return Suspend(call, error);
}

// The same with the write's rename refused, so that the temporary file is removed.
std::string SuspendWithARefusedRename(const char* call, int error) {
  EXPECT_TRUE(sim::FailHostCall("rename", 1, ENOSPC));
  return Suspend(call, error);
}

// A server's claim of COM2 on a terminal, the failure armed within the device access.
Result<sim::ServedPortClaim> ClaimCom2(const char* call, int error) {
  Result<sim::ServedPortClaim> claim = Failure{"the device access did not run"};
  sim::Update([&](sim::DeviceState& state) {
    Arm(call, error);
    claim = sim::ClaimServedPort(state, 2, "/dev/pts/4242");
  });
  return claim;
}

// A server's claim of a port whose lock it cannot take: refused with the reason, mapping nothing.
std::string ClaimPort(const char* call, int error) {
  Result<sim::ServedPortClaim> claim = ClaimCom2(call, error);
  std::string outcome = claim ? "ok" : claim.error().substr(claim.error().find("cannot lock"));
  return sim::Snapshot().sharedSerialPorts.empty() ? outcome : outcome + ", and mapped";
}

// Shift-JIS goes through iconv rather than tables; "abc" reads as "abc".
std::string DecodeShiftJis(const char* call, int error) {
  Arm(call, error);
  char16_t text[8] = {};
  int32_t units = ce::MultiByteToWideChar(932, 0, "abc", 3, text, 8);
  std::string shown;
  for (int32_t i = 0; i < units; ++i) shown += text[i] == 0xFFFD ? '?' : static_cast<char>(text[i]);
  return shown;
}

// A step of the Linux back-end over a tree with one backlight and one SD card, every call from
// the first armed one on failing, as on a disk that has gone away; armed after the backlight was
// found when `foundFirst`. The step's result.
template <class Step>
auto RunOnLinuxHardware(const char* call, int error, bool foundFirst, Step step) {
  TempDir tree;
  const std::pair<const char*, const char*> files[] = {
      {"sys/class/backlight/panel/max_brightness", "9\n"},
      {"sys/class/backlight/panel/brightness", "1\n"},
      {"sys/bus/mmc/devices/mmc0/type", "SD\n"},
      {"sys/bus/mmc/devices/mmc0/cid", "56564853494D30311000000001018193\n"}};
  for (const auto& [file, content] : files) {
    std::filesystem::create_directories(std::filesystem::path(tree.File(file)).parent_path());
    std::ofstream(tree.File(file)) << content;
  }
  linuxhw::Settings settings;
  settings.root = tree.path();
  linuxhw::LinuxHardware hardware(settings);
  if (foundFirst) {
    EXPECT_TRUE(hardware.BacklightLevel()) << "the backlight was not found";
  }
  EXPECT_TRUE(sim::FailHostCallFrom(call, 1, error));
  auto result = step(hardware);
  ce::RestoreHostCalls();
  return result;
}

// The same step told as "ok", or the reason it failed with.
template <class Step>
std::string OnLinuxHardware(const char* call, int error, bool foundFirst, Step step) {
  auto result = RunOnLinuxHardware(call, error, foundFirst, step);
  return result ? "ok" : result.error().substr(result.error().rfind(": ") + 2);
}

Result<hw::SdCid> ReadCard(linuxhw::LinuxHardware& hardware) {
  return hardware.SdCardCid();
}

ce::DWORD ReturnAtOnce(void*) {
  return 0;
}

struct Row {
  const char* call;
  int error;
  // Runs the stand-in call with the failure armed and tells what it gave.
  std::string (*scenario)(const char* call, int error);
  std::string expected;
  bool usesPort = false;
  bool usesStateFile = false;
};

std::string Failed(ce::DWORD error) {
  return "failed, error " + std::to_string(error);
}

const Row kRows[] = {
    {"open", EACCES, OpenPort, Failed(ce::kErrorAccessDenied), true},
    {"tcgetattr", EIO, OpenPort, Failed(ce::kErrorDeviceRemoved), true},
    {"flock", EWOULDBLOCK, OpenPort, Failed(ce::kErrorAccessDenied), true},
    {"ioctl", EPERM, OpenPort, Failed(ce::kErrorAccessDenied), true},
    {"tcsetattr", EINVAL, OpenPort, Failed(ce::kErrorInvalidParameter), true},
    {"tcflush", EIO, OpenPort, Failed(ce::kErrorDeviceRemoved), true},
    // The host releases a descriptor even when close reports an error; the handle is gone.
    {"close", EIO, [](const char* c, int e) { return OnOpenPort(c, e, ClosePort); }, "ok", true},
    {"read", EIO, [](const char* c, int e) { return OnOpenPort(c, e, ReadWaiting); },
     Failed(ce::kErrorDeviceRemoved), true},
    {"eventfd", EMFILE, [](const char* c, int e) { return OnOpenPort(c, e, ReadWaiting); },
     Failed(ce::kErrorGenFailure), true},
    {"poll", ENOMEM, [](const char* c, int e) { return OnOpenPort(c, e, ReadWaiting); },
     Failed(ce::kErrorGenFailure), true},
    {"write", EIO, [](const char* c, int e) { return OnOpenPort(c, e, WriteSome); },
     Failed(ce::kErrorDeviceRemoved), true},
    {"tcflow", EIO, [](const char* c, int e) { return OnOpenPort(c, e, StopOutput); },
     Failed(ce::kErrorDeviceRemoved), true},
    // A change the state file cannot hold is undone, and the call that made it fails.
    {"lstat", EACCES, Suspend, Failed(ce::kErrorGenFailure), false, true},
    {"ReadWholeFile", EIO, SuspendAfterAnotherChange, Failed(ce::kErrorGenFailure), false, true},
    {"unlink", EACCES, SuspendWithARefusedRename, Failed(ce::kErrorGenFailure), false, true},
    {"faccessat", EACCES, Suspend, Failed(ce::kErrorGenFailure), false, true},
    {"fchmod", EPERM, Suspend, Failed(ce::kErrorGenFailure), false, true},
    {"fchown", EIO, Suspend, Failed(ce::kErrorGenFailure), false, true},
    // A process that may not give the file to its owner still writes it (and owns it).
    {"fchown", EPERM, Suspend, "ok", false, true},
    {"fsync", EIO, Suspend, Failed(ce::kErrorGenFailure), false, true},
    {"fcntl", EIO, ClaimPort, "cannot lock COM2 (Input/output error)", false, true},
    {"rename", ENOSPC, Suspend, Failed(ce::kErrorGenFailure), false, true},
    {"renameat2", EACCES,
     [](const char* c, int e) {
       std::ofstream(sim::Snapshot().stateFile) << "damaged\n";
       return Suspend(c, e);
     },
     Failed(ce::kErrorGenFailure), false, true},
    // The Linux back-end's listings and checks fail with the host's reason; a listing that will
    // not close has still been read.
    {"opendir", EACCES, [](const char* c, int e) { return OnLinuxHardware(c, e, false, ReadCard); },
     "Permission denied"},
    {"readdir", EIO, [](const char* c, int e) { return OnLinuxHardware(c, e, false, ReadCard); },
     "Input/output error"},
    {"closedir", EIO, [](const char* c, int e) { return OnLinuxHardware(c, e, false, ReadCard); },
     "ok"},
    {"fstat", EIO,
     [](const char* c, int e) {
       return OnLinuxHardware(c, e, true, [](auto& h) { return h.BacklightLevel(); });
     },
     "Input/output error"},
    // (A refused write, EACCES, goes on to the login manager: its own tests have it.)
    {"fstatat", EIO,
     [](const char* c, int e) {
       return OnLinuxHardware(c, e, true, [](auto& h) { return h.SetBacklightLevel(1); });
     },
     "Input/output error"},
    // An undefined sequence is one U+FFFD and the conversion resumes; without a converter every
    // byte is undefined; a converter that will not close has still converted.
    {"iconv", EILSEQ, DecodeShiftJis, "?bc"},
    {"iconv_open", EMFILE, DecodeShiftJis, "???"},
    {"iconv_close", EBADF, DecodeShiftJis, "abc"},
    // An interrupted draw is drawn again.
    {"getrandom", EINTR,
     [](const char* c, int e) {
       Arm(c, e);
       ce::DrawRandom();
       return std::string("drawn");
     },
     "drawn"},
    {"clock_gettime", EINVAL,
     [](const char* c, int e) {
       Arm(c, e);
       return std::to_string(ce::GetTickCount());
     },
     "0"},
    {"pthread_create", EAGAIN,
     [](const char* c, int e) {
       Arm(c, e);
       return Outcome(ce::CreateThread(nullptr, 0, ReturnAtOnce, nullptr, 0, nullptr) != nullptr);
     },
     Failed(ce::kErrorGenFailure)},
};

TEST_F(HostCallFailure, EveryHostCallFailsWithItsDocumentedResultAndLeavesNothingBehind) {
  std::set<std::string> covered;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.call);
    covered.insert(row.call);
    sim::Reset();
    if (row.usesStateFile) ShareStateThroughFile();
    if (row.usesPort) MapCom1();
    size_t descriptors = EntriesIn("/proc/self/fd");
    size_t threads = EntriesIn("/proc/self/task");
    EXPECT_EQ(row.scenario(row.call, row.error), row.expected);
    EXPECT_EQ(EntriesIn("/proc/self/fd"), descriptors);
    EXPECT_EQ(EntriesIn("/proc/self/task"), threads);
    EXPECT_EQ(ce::OpenHandleCount(), 0u);
    if (row.usesPort) {
      EXPECT_TRUE(Free(peer_.slavePath())) << "the port is left locked or exclusive";
    }
    if (row.usesStateFile) {
      EXPECT_TRUE(Free(sim::Snapshot().stateFile + ".lock")) << "the state is left locked";
    }
  }
  for (ce::HostCallEntry* entry = ce::FirstHostCall(); entry != nullptr; entry = entry->next()) {
    EXPECT_TRUE(covered.contains(entry->name())) << entry->name() << " has no failure scenario";
  }
}

// With the standard descriptors closed, whether the table's files still sit above them, each
// close-on-exec.
bool OpenedAboveClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) close(fd);
  DIR* listing = ce::Host().opendir("/");
  int opened[] = {ce::Host().open("/dev/null", O_RDONLY, 0), ce::Host().eventfd(0, 0),
                  listing == nullptr ? -1 : dirfd(listing)};
  bool kept = true;
  for (int fd : opened) kept = kept && fd > 2 && (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
  return kept;
}

// A failed host call reaches the caller as a system failure carrying the host's errno, whichever
// reader or writer met it, so a caller can tell what the host refused.
TEST_F(HostCallFailure, AFailedHostCallIsPassedOnAsASystemFailureWithItsErrno) {
  struct Case {
    const char* call;
    int error;
    ResultStatus (*step)(const char* call, int error);
  };
  const Case cases[] = {
      {"opendir", EACCES,
       [](const char* c, int e) -> ResultStatus {
         return RunOnLinuxHardware(c, e, false, ReadCard);
       }},
      {"read", EIO,
       [](const char* c, int e) -> ResultStatus {
         return RunOnLinuxHardware(c, e, true, [](auto& h) { return h.BacklightLevel(); });
       }},
      {"write", ENOSPC,
       [](const char* c, int e) -> ResultStatus {
         return RunOnLinuxHardware(c, e, true, [](auto& h) { return h.SetBacklightLevel(1); });
       }},
      {"open", EMFILE, [](const char* c, int e) -> ResultStatus { return ClaimCom2(c, e); }},
      {"fcntl", EIO, [](const char* c, int e) -> ResultStatus { return ClaimCom2(c, e); }},
      {"ReadWholeFile", EIO,
       [](const char* c, int e) -> ResultStatus {
         TempFile profile("usb.status = 3\n");
         Arm(c, e);
         return sim::ReadProfileFile(profile.path());
       }},
  };
  ShareStateThroughFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ResultStatus result = c.step(c.call, c.error);
    ce::RestoreHostCalls();
    EXPECT_EQ(result.code(), ErrorCode::kSystem) << result.error();
    EXPECT_EQ(result.systemError(), c.error);
  }
}

TEST(HostCallDescriptors, SitAboveTheStandardOnesAndCloseOnExec) {
  EXPECT_EXIT(std::_Exit(OpenedAboveClosedStandardDescriptors() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(HostCallFailure, AFailureFallsOnTheNthCallOnlyAndResetClearsWhatIsPending) {
  MapCom1();
  ASSERT_TRUE(sim::FailHostCall("tcgetattr", 3, EIO));
  ce::HANDLE port = OpenCom1();  // reads the line before and after setting it
  ASSERT_NE(port, ce::InvalidHandleValue());
  ce::DCB dcb{};
  EXPECT_FALSE(ce::GetCommState(port, &dcb));  // the third
  EXPECT_EQ(ce::GetLastError(), ce::kErrorDeviceRemoved);
  EXPECT_TRUE(ce::GetCommState(port, &dcb));  // the fourth
  ce::CloseHandle(port);

  EXPECT_FALSE(sim::FailHostCall("no_such_call", 1, EIO));
  ASSERT_TRUE(sim::FailHostCall("clock_gettime", 1, EINVAL));
  sim::Reset();
  EXPECT_NE(ce::GetTickCount(), 0u);
}

TEST_F(HostCallFailure, AFailureFromTheNthCallOnFailsEveryLaterCallUntilReset) {
  ASSERT_TRUE(sim::FailHostCallFrom("clock_gettime", 2, EINVAL));
  EXPECT_NE(ce::GetTickCount(), 0u);
  for (int call = 2; call <= 5; ++call) EXPECT_EQ(ce::GetTickCount(), 0u) << call;
  EXPECT_FALSE(sim::FailHostCallFrom("no_such_call", 1, EIO));
  sim::Reset();
  EXPECT_NE(ce::GetTickCount(), 0u);
}

TEST_F(HostCallFailure, AReplacementServesInPlaceOfTheHostUntilReset) {
  ce::Host().clock_gettime.Replace([](clockid_t, timespec* now) {
    *now = {12, 345000000};
    return 0;
  });
  EXPECT_EQ(ce::GetTickCount(), 12345u);
  sim::Reset();
  EXPECT_NE(ce::GetTickCount(), 12345u);
}

}  // namespace
