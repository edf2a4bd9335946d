// Tests of the shared state file: its text, sharing between users, damage, locking and paths that
// are not regular files.
#include "platform/device/state_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/device/control.h"
#include "platform/device/device.h"
#include "platform/host/host_calls.h"
#include "platform/nav61csapi/nav61csapi.h"
#include "runtime/diagnostics.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

namespace {

using sim::DeviceState;
using sim::FormatStateFile;
using sim::StateFile;

// The temporary stream is destroyed at the end of the statement, so the text is flushed and closed
// before the caller goes on. Truncating in place keeps the inode, unlike the rename a StateFile
// writes with.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Used both as a changed state and as a profile that differs from DeviceState{}. When a test finds
// these values in a file or a loaded state, they can be told from a default that was never
// replaced.
DeviceState Changed() {
  DeviceState state;
  state.backlightLevel = 1;
  state.displayPower = hw::kDisplaySuspend;
  state.usbStatus = 3;
  state.sdCid.reset();
  state.suspendCount = 4;
  // The value holds spaces and a '#', the character that opens the format line. A parser that cut
  // lines at '#' would give back "CE 4.20" and fail the round trip.
  state.registryIdentDesc = {sim::HostBacked<std::string>::Source::kGiven, "CE 4.20 # build 7"};
  return state;
}

TEST(StateFileText, ReadsBackWhatItWrote) {
  DeviceState sharing = Changed();
  // Adds serial.com2 and serial.com9 lines, which the other two states of the loop lack, so the
  // text is tried both with and without the optional part.
  sharing.sharedSerialPorts = {{2, "/dev/pts/3"}, {9, "/dev/pts/12"}};
  for (const DeviceState& state : {DeviceState{}, Changed(), sharing}) {
    std::string text = FormatStateFile(state);
    auto read = sim::ParseStateFile(text, "s");
    ASSERT_TRUE(read.ok()) << read.error();
    // Compares texts, not states: a setting that FormatStateFile left out would pass unnoticed
    // here.
    EXPECT_EQ(FormatStateFile(*read), text);
  }
}

TEST(StateFileText, ForeignAndDamagedTextsAreRefusedWithTheReason) {
  // The base for the damaged cases. Appending a line to it gives a duplicate or a stray key.
  // Cutting it at the last line end before its middle leaves whole lines with settings missing, so
  // that failure is about the missing value and not about a torn line.
  std::string good = FormatStateFile(DeviceState{});
  std::string format(sim::kStateFileFormatLine);
  struct Case {
    std::string text;
    // The expected start of the error. Where the rest of the message is not fixed by the test, the
    // entry stops early: "s: damaged device state: no value for " leaves the setting open, and
    // "s:" asks just for the origin.
    std::string problem;
  } cases[] = {
      {"", "s: not a device state file"},
      {"backlight.level = 3\n", "s: not a device state file"},
      {format + "x\n", "s: not a device state file"},
      {good.substr(0, good.rfind('\n', good.size() / 2) + 1),
       "s: damaged device state: no value for "},
      {good + "usb.status = 1\n", "s: damaged device state: usb.status given twice"},
      {good + "state = /tmp/other\n", "s: damaged device state: state does not belong in it"},
      {good + "serial.com2 = /dev/a\nserial.com2 = /dev/b\n",
       "s: damaged device state: serial.com2 given twice"},
      {good + "serial.com2 = tty\n", "s:"},
      {format + "\nbacklight.level = 12\n", "s:2: bad value '12' for backlight.level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = sim::ParseStateFile(c.text, "s");
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.error().substr(0, c.problem.size()), c.problem);
  }
}

TEST(StateFile, SharedPortsReachEveryUserWhileEachKeepsItsOwnPorts) {
  TempDir dir;
  std::string path = dir.File("state");
  StateFile first(path, DeviceState{});
  StateFile second(path, DeviceState{});
  DeviceState mine;
  mine.serialPorts[3] = "/dev/ttyUSB0";
  // The shared port has to be added after this call, because loading replaces the shared ports
  // with those of the file. COM3 is put in both maps on purpose: the shared mapping must reach the
  // file and the private /dev/ttyUSB0 must not.
  first.Acquire(mine);
  mine.sharedSerialPorts[3] = "/dev/pts/7";
  first.Release(mine);
  // The leading line end pins the match to the start of a line.
  EXPECT_NE(ReadFileOrFail(path).find("\nserial.com3 = /dev/pts/7\n"), std::string::npos);

  DeviceState theirs;
  theirs.serialPorts[1] = "/dev/ttyS4";
  second.Acquire(theirs);
  EXPECT_EQ(theirs.sharedSerialPorts, (std::map<uint32_t, std::string>{{3, "/dev/pts/7"}}));
  EXPECT_EQ(theirs.serialPorts, (std::map<uint32_t, std::string>{{1, "/dev/ttyS4"}}));
  // Clearing the map is a change like any other, so Release writes the file back without
  // serial.com lines, and its text equals that of a default state again.
  theirs.sharedSerialPorts.clear();
  second.Release(theirs);
  EXPECT_EQ(ReadFileOrFail(path), FormatStateFile(DeviceState{}));

  // `mine` still holds COM3 = /dev/pts/7 from its own change. This load must take the mapping
  // away, since the file no longer has it, and leave the private port of the same number alone.
  first.Acquire(mine);
  first.Release(mine);
  EXPECT_TRUE(mine.sharedSerialPorts.empty());
  EXPECT_EQ(mine.serialPorts.at(3), "/dev/ttyUSB0");
}

TEST(StateFile, AMissingFileStartsFromTheProfile) {
  TempDir dir;
  std::string path = dir.File("state");
  StateFile file(path, Changed());
  DeviceState state;
  // Nothing is changed between Acquire and Release, so the values that end up in both the state
  // and the file can come from nowhere but the profile given to the constructor.
  file.Acquire(state);
  file.Release(state);
  EXPECT_EQ(FormatStateFile(state), FormatStateFile(Changed()));
  EXPECT_EQ(ReadFileOrFail(path), FormatStateFile(Changed()));
}

TEST(StateFile, TwoUsersShareOneStateAndKeepTheirOwnDeviceLayer) {
  TempDir dir;
  std::string path = dir.File("state");
  StateFile first(path, DeviceState{});
  StateFile second(path, DeviceState{});
  DeviceState mine;
  // Set before Acquire to show that loading does not overwrite it. The second user must then not
  // see it, although the first wrote the file while its own flag was true.
  mine.usbDeviceOpen = true;
  first.Acquire(mine);
  mine.usbStatus = 3;
  first.Release(mine);

  DeviceState theirs;
  second.Acquire(theirs);
  EXPECT_EQ(theirs.usbStatus, 3);
  EXPECT_FALSE(theirs.usbDeviceOpen);
  theirs.backlightLevel = 0;
  second.Release(theirs);

  // The first user last saw the file as it wrote it. The second user's write renamed a new inode
  // in, so the identity differs and the file is read again, which brings in backlight level 0.
  first.Acquire(mine);
  first.Release(mine);
  EXPECT_EQ(mine.backlightLevel, 0u);
  EXPECT_TRUE(mine.usbDeviceOpen);
  EXPECT_EQ(mine.stateFile, "");
}

TEST(StateFile, ADamagedFileIsReportedKeptAsideAndReplacedByTheProfile) {
  TempDir dir;
  std::string path = dir.File("state");
  // Each damaged file is kept under a name of its own; none overwrites an earlier one.
  const std::string format = std::string(sim::kStateFileFormatLine) + "\n";
  // Each text opens with the complete format line, which makes it a damaged state file to be moved
  // aside rather than a foreign one to be refused. The last is one line of 100000 characters with
  // no line end.
  const std::string damagedFiles[] = {format + "not mine\n",
                                      FormatStateFile(DeviceState{}) + "sd.cid = 12\n",
                                      format + std::string(100000, 'x')};
  const std::string asideNames[] = {path + ".bad", path + ".bad.1", path + ".bad.2"};
  for (size_t i = 0; i < std::size(damagedFiles); ++i) {
    const std::string& damaged = damagedFiles[i];
    SCOPED_TRACE(damaged.substr(0, 40));
    // From the second round on, this overwrites the good file that the round before left, so every
    // round starts with damage at the path and with the earlier .bad files still in place.
    WriteText(path, damaged);
    StateFile file(path, Changed());
    DeviceState state;
    auto capture = std::make_unique<DiagnosticCapture>();
    // Damage does not fail the access: the profile's values take the file's place and the state is
    // usable.
    EXPECT_TRUE(file.Acquire(state));
    EXPECT_TRUE(file.Release(state));
    std::string report = capture->Text();
    capture.reset();
    EXPECT_NE(report.find(path), std::string::npos) << report;
    // The comma after the name matters: without it, "kept as PATH.bad" would also match a report
    // that names PATH.bad.1.
    EXPECT_NE(report.find("kept as " + asideNames[i] + ","), std::string::npos) << report;
    EXPECT_EQ(state.usbStatus, 3);
    EXPECT_EQ(ReadFileOrFail(path), FormatStateFile(Changed()));
    for (size_t kept = 0; kept <= i; ++kept) {
      EXPECT_EQ(ReadFileOrFail(asideNames[kept]), damagedFiles[kept]);
    }
  }
}

// A regular file that is not a state file is someone's own (notes, the profile itself): it is
// refused with the reason, read as no state, and left exactly as it is, whatever the access.
TEST(StateFile, AFileThatIsNotAStateFileIsRefusedAndLeftAsItIs) {
  TempDir dir;
  std::string path = dir.File("notes.txt");
  // The texts are notes, an empty file, a setting without the format line, and the format line
  // with no line end. The last one counts as foreign, whereas the same line with its line end
  // followed by rubbish is damage.
  for (const std::string& text :
       {std::string("someone's notes\n"), std::string(), std::string("backlight.level = 3\n"),
        std::string(sim::kStateFileFormatLine)}) {
    SCOPED_TRACE(text);
    WriteText(path, text);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    StateFile file(path, Changed());
    DeviceState state;
    auto capture = std::make_unique<DiagnosticCapture>();
    EXPECT_FALSE(file.Read(state));
    EXPECT_FALSE(file.Acquire(state));
    // Without a change Release would have nothing to store and could succeed, so the level is
    // altered to force the refusal.
    state.backlightLevel = 9;
    EXPECT_FALSE(file.Release(state));
    EXPECT_FALSE(file.Store(Changed()));
    std::string report = capture->Text();
    capture.reset();
    EXPECT_NE(report.find(path + ": not a device state file"), std::string::npos) << report;
    EXPECT_EQ(ReadFileOrFail(path), text);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A replacement by rename would show as a new inode, and a rewrite in place as a new
    // modification time.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
  }
}

// Whatever stands at the path, it is exactly as it was afterwards: its kind, its inode, and for a
// link where it points and what its target holds.
struct Standing {
  // Only the file type bits of the mode, not the permissions.
  mode_t kind;
  ino_t inode;
  // Empty for anything that is not a symbolic link.
  std::string target;
};
// Uses lstat so that a link is described itself instead of what it points to. readlink adds no
// terminating zero, so the buffer starts zeroed and its last byte is kept out of the call.
Standing StandingAt(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  char target[4096] = {};
  if (S_ISLNK(info.st_mode)) {
    EXPECT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
  }
  return {info.st_mode & S_IFMT, info.st_ino, target};
}

TEST(StateFile, AnythingButARegularFileIsRefusedAndLeftAsItIs) {
  HostileFiles files(FormatStateFile(Changed()));
  struct Case {
    std::string path;
    std::string reason;
    bool regular;  // a regular file may be replaced by a state given whole (ResetTo)
  };
  std::vector<Case> cases = {
      {files.directory, files.directory + ": is a directory", false},
      {files.fifo, files.fifo + ": not a regular file", false},
      {files.link, files.link + ": is a symbolic link", false},
      {files.dangling, files.dangling + ": is a symbolic link", false},
      {files.huge, files.huge + ": too large (over 1048576 bytes)", true},
  };
  if (!files.device.empty()) {
    cases.push_back({files.device, files.device + ": not a regular file", false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Standing before = StandingAt(c.path);
    StateFile file(c.path, DeviceState{});
    // Differs from the StateFile's profile, so the comparison after Acquire shows that neither the
    // file nor the profile was loaded over the caller's state.
    DeviceState state = Changed();
    auto capture = std::make_unique<DiagnosticCapture>();
    EXPECT_FALSE(file.Acquire(state));
    EXPECT_EQ(FormatStateFile(state), FormatStateFile(Changed())) << "its own state, kept";
    EXPECT_TRUE(file.Release(state)) << "nothing changed, so nothing to store";
    // A new access, because the Release above ended the first one. The failed load alone is no
    // error at Release; a failed load followed by a change is.
    EXPECT_FALSE(file.Acquire(state));
    state.backlightLevel = 9;
    EXPECT_FALSE(file.Release(state)) << "a change cannot be stored";
    if (!c.regular) {
      EXPECT_FALSE(file.Store(state));
    }
    std::string report = capture->Text();
    capture.reset();
    EXPECT_NE(report.find("cannot read the device state " + c.reason), std::string::npos) << report;
    Standing after = StandingAt(c.path);
    EXPECT_EQ(after.kind, before.kind);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.target, before.target);
    EXPECT_FALSE(std::filesystem::exists(c.path + ".bad"));
    EXPECT_FALSE(std::filesystem::exists(c.path + ".tmp"));
  }
  // The accesses through the links must not have written to the good file or created the missing
  // one.
  EXPECT_EQ(ReadFileOrFail(files.regular), FormatStateFile(Changed()));
  EXPECT_FALSE(std::filesystem::exists(files.missing));
}

TEST(StateFile, CrLfLineEndsAndAByteOrderMarkAreRead) {
  std::string text = FormatStateFile(Changed());
  std::string crlf;
  // Each line end becomes CR LF. If the parser left the CR on a value, the text formatted from the
  // state would differ from the original.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& written : {crlf, "\xEF\xBB\xBF" + text, "\xEF\xBB\xBF" + crlf}) {
    SCOPED_TRACE(written.substr(0, 50));
    auto read = sim::ParseStateFile(written, "s");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(FormatStateFile(*read), text);
  }
}

// Another process holds the lock and does not let go: the access gives up rather than hang, and
// changes nothing.
TEST(StateFile, ALockHeldTooLongByAnotherProcessIsReported) {
  TempDir dir;
  std::string path = dir.File("state");
  // Has to come before the fork: the child opens the lock file without O_CREAT, so it relies on
  // this Store having made it.
  StateFile(path, DeviceState{}).Store(Changed());
  int holding[2];
  ASSERT_EQ(pipe(holding), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Opened after the fork, so the lock belongs to a description of the child's own. The byte
    // sent through the pipe tells the parent that the lock is held before the parent tries for it.
    int fd = open((path + ".lock").c_str(), O_RDWR);
    char ready = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(holding[1], &ready, 1) != 1) _exit(1);
    // Keeps the lock until the parent's SIGKILL, when the kernel drops it. _exit keeps the child
    // from running the test program's exit handlers.
    pause();
    _exit(0);
  }
  char ready = 0;
  ASSERT_EQ(read(holding[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'y');
  StateFile file(path, DeviceState{});
  DeviceState state;
  auto capture = std::make_unique<DiagnosticCapture>();
  EXPECT_FALSE(file.Acquire(state));
  state.backlightLevel = 0;
  EXPECT_FALSE(file.Release(state));
  std::string report = capture->Text();
  capture.reset();
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(holding[0]);
  close(holding[1]);
  EXPECT_NE(report.find(path + ".lock: another process has held the device state's lock"),
            std::string::npos)
      << report;
  EXPECT_EQ(ReadFileOrFail(path), FormatStateFile(Changed()));
}

// A writer is killed at random moments while it moves the file from one state to the next; every
// state it writes is a function of its suspend count, and its size varies, so a torn or mixed
// file shows. The file must always be complete and be the last state the writer finished or the
// one it was writing.
TEST(StateFile, AKilledWriterLeavesTheOldOrTheNewState) {
  TempDir dir;
  std::string path = dir.File("state");
  // Every field follows from the count. For 125 the backlight level is 5, the USB status 875 and
  // the description "build-" with five x's, so fields from two different writes do not fit
  // together.
  auto stateFor = [](uint32_t count) {
    DeviceState state;
    state.suspendCount = count;
    state.backlightLevel = count % 10;
    state.usbStatus = static_cast<int32_t>(count * 7);
    state.registryIdentDesc = {sim::HostBacked<std::string>::Source::kGiven,
                               "build-" + std::string(count % 120, 'x')};
    return state;
  };
  // Puts count 0 in the file, which matches the starting value of `committed`.
  StateFile(path, stateFor(0)).Store(stateFor(0));
  std::mt19937 random(20261222);
  uint32_t committed = 0;
  for (int round = 0; round < 60; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      close(progress[0]);
      StateFile file(path, stateFor(0));
      for (;;) {
        DeviceState state;
        file.Acquire(state);
        uint32_t next = state.suspendCount + 1;
        state = stateFor(next);
        file.Release(state);
        // Reported after Release has returned, so a count in the pipe stands for a finished
        // change. A kill between the two leaves the file one ahead of the last report.
        if (write(progress[1], &next, sizeof next) != sizeof next) _exit(1);
      }
    }
    // The parent must give up its write end, or the draining loop below would never reach the end
    // of the pipe once the writer is dead.
    close(progress[1]);
    // On a loaded machine a writer may finish no change in the time given: until one has, a round
    // waits for the writer's first change, so the rounds always test changes cut short.
    if (committed == 0) {
      ASSERT_EQ(read(progress[0], &committed, sizeof committed), sizeof committed);
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(random));
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    // Draining after waitpid gives the last count reported: the writer can add nothing more, and
    // what it wrote before its death stays readable in the pipe.
    uint32_t done = 0;
    while (read(progress[0], &done, sizeof done) == sizeof done) committed = done;
    close(progress[0]);

    auto read = sim::ParseStateFile(ReadFileOrFail(path), path);
    ASSERT_TRUE(read.ok()) << "round " << round << ": " << read.error();
    uint32_t found = read->suspendCount;
    // If the last report was 57, the file may hold 57, or 58 when the writer was killed after the
    // rename and before its report.
    EXPECT_TRUE(found == committed || found == committed + 1)
        << "round " << round << ": found " << found << " after " << committed;
    EXPECT_EQ(FormatStateFile(*read), FormatStateFile(stateFor(found)));
    // The next writer counts on from what the file holds. With 58 in the file and `committed` left
    // at 57, an unreported 59 in the next round would wrongly fail.
    committed = found;
  }
  EXPECT_GT(committed, 0u);
}

// A change keeps the mode of the file it replaces; a file the process may not write takes none,
// and is left as it was.
TEST(StateFile, AChangeKeepsTheModeAndAFileThatCannotBeWrittenTakesNone) {
  TempDir dir;
  std::string path = dir.File("state");
  StateFile file(path, DeviceState{});
  ASSERT_TRUE(file.Store(DeviceState{}));
  // The mode is set on the existing file; the change below replaces that file with a new one,
  // which must take over 0640.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  DeviceState state;
  ASSERT_TRUE(file.Acquire(state));
  state.usbStatus = 3;
  ASSERT_TRUE(file.Release(state));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  std::string before = ReadFileOrFail(path);
  // The denial is made at the host call because mode bits would not stop a test run as root. It is
  // in place before Acquire, which still succeeds: the file can be read, and the refusal comes at
  // Release.
  ASSERT_TRUE(sim::FailHostCall("faccessat", 1, EACCES));
  ASSERT_TRUE(file.Acquire(state));
  state.usbStatus = 4;
  auto capture = std::make_unique<DiagnosticCapture>();
  EXPECT_FALSE(file.Release(state));
  std::string report = capture->Text();
  capture.reset();
  EXPECT_NE(report.find(path + ": cannot write the device state (Permission denied)"),
            std::string::npos)
      << report;
  EXPECT_EQ(ReadFileOrFail(path), before);
  // The replaced calls are shared by the whole process, so a failure left in place could reach
  // later tests.
  ce::RestoreHostCalls();
}

class SharedDevice : public DeviceTest {};

int g_fileReads = 0;
// Counts and then does the real read, so the device behaves as usual. It calls ReadWholeFile
// directly: going through ce::Host().readWholeFile, which this function replaces, would call it
// again without end.
Result<std::string> CountedRead(const std::string& path, size_t limit, FileKind kind) {
  ++g_fileReads;
  return ReadWholeFile(path, limit, kind);
}

// While the file is unchanged a read finds the shared state by the file's status alone: it reads
// nothing and does not wait for a lock another process holds. A change is seen on the next read.
TEST_F(SharedDevice, AReadOfAnUnchangedFileReadsNothingAndTakesNoLock) {
  TempDir dir;
  std::string profile = dir.File("device.txt");
  WriteText(profile, "state = device.state\n");
  // Needed just while Reset loads the profile, and removed at once. The relative name in the
  // profile stands for a file beside the profile, which is where the test looks for it.
  setenv("VORELHAL_DEVICE", profile.c_str(), 1);
  sim::Reset();
  unsetenv("VORELHAL_DEVICE");
  // The first read creates the state file and its lock file, so the count starts after it, and the
  // open below needs no O_CREAT.
  ASSERT_EQ(blGetLevel(), 5);
  g_fileReads = 0;
  ce::Host().readWholeFile.Replace(CountedRead);
  // flock conflicts between two open file descriptions even within one process, so this descriptor
  // stands in for another process's lock.
  int holder = open(dir.File("device.state.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(blGetLevel(), 5);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(g_fileReads, 0);
  // Closing the descriptor drops the lock, which the change below has to take.
  close(holder);

  StateFile other(dir.File("device.state"), DeviceState{});
  DeviceState theirs;
  ASSERT_TRUE(other.Acquire(theirs));
  theirs.backlightLevel = 8;
  ASSERT_TRUE(other.Release(theirs));
  // Reset after the other user's access, whose own reads may be counted too. Of the next two reads
  // the first finds a new identity and reads the file, and the second finds it unchanged, which
  // makes one.
  g_fileReads = 0;
  EXPECT_EQ(blGetLevel(), 8);
  EXPECT_EQ(blGetLevel(), 8);
  EXPECT_EQ(g_fileReads, 1);
}

TEST_F(SharedDevice, AProfileWithAStateFileSharesTheDeviceThroughIt) {
  TempDir dir;
  std::string path = dir.File("device.state");
  std::string profile = dir.File("device.txt");
  WriteText(profile, "state = device.state\nusb.status = 2\n");
  setenv("VORELHAL_DEVICE", profile.c_str(), 1);
  sim::Reset();
  // The state file does not exist yet, so it starts from the profile's values, among them
  // usb.status = 2.
  EXPECT_EQ(sim::Snapshot().usbStatus, 2);
  sim::Update([](DeviceState& state) { state.backlightLevel = 8; });

  StateFile other(path, DeviceState{});
  DeviceState seen;
  other.Acquire(seen);
  EXPECT_EQ(seen.backlightLevel, 8u);
  seen.sdCid.reset();
  other.Release(seen);
  EXPECT_FALSE(sim::Snapshot().sdCid.has_value());

  // Starting over from the profile keeps what the shared file holds.
  sim::Reset();
  // The file wins over the profile: Reset loads the profile again, but the existing state file is
  // then read over it. The variable stays set until here because this second Reset needs it as
  // well.
  EXPECT_EQ(sim::Snapshot().backlightLevel, 8u);
  unsetenv("VORELHAL_DEVICE");
}

}  // namespace

namespace {

// Each process opens the ports its own profile (or test) maps; the mapping is not shared.
TEST(StateFile, EachUserKeepsItsOwnSerialPortMapping) {
  TempDir dir;
  std::string path = dir.File("state");
  StateFile first(path, DeviceState{});
  StateFile second(path, DeviceState{});
  DeviceState mine;
  // Put in serialPorts, the process's own map, not in sharedSerialPorts, so it must outlive the
  // load and stay out of the file. The second user's map is compared whole, so a COM99 that leaked
  // through the file would show.
  mine.serialPorts[99] = "/dev/pts/7";
  first.Acquire(mine);
  first.Release(mine);
  EXPECT_EQ(mine.serialPorts.at(99), "/dev/pts/7");
  DeviceState theirs;
  theirs.serialPorts[1] = "/dev/ttyUSB0";
  second.Acquire(theirs);
  second.Release(theirs);
  EXPECT_EQ(theirs.serialPorts, (std::map<uint32_t, std::string>{{1, "/dev/ttyUSB0"}}));
}

}  // namespace
