// halctl gps serve run as a test engineer runs it: an application of the simulated device opens
// the served COM port through its own channel, which flushes the line on open, and must still read
// the capture's receiver bytes exactly from their start; a signal must end the command with its
// mapping gone, and a mapping no server held must not come back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/device/control.h"
#include "serial/rscom.h"
#include "testing/test_support.h"
#include "tools/halctl/gps_stream.h"

namespace {

constexpr uint32_t kServedCom = 3;

// halctl gps serve started in the background; its first line of output is the served path.
struct Served {
  pid_t pid;
  std::string path;
};

Served StartServe(const std::string& profile, const std::string& capture) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    execl(HALCTL, HALCTL, "--lib", VORELHAL_LIBRARY, "--device", profile.c_str(), "gps", "serve",
          "--replay", capture.c_str(), "--rate", "20000", "--port", "COM3", nullptr);
    _exit(127);
  }
  close(pipeFds[1]);
  std::string line;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipeFds[0]);
  return {pid, line};
}

TEST(GpsServe, AnApplicationReadsTheCaptureThroughThePortAndASignalRemovesTheMapping) {
  TempDir dir;
  std::string profile = dir.File("device.txt");
  // The application's own mapping of the port gives way to the shared one while it is served.
  std::ofstream(profile) << "state = state\nserial.com3 = /dev/null\n";
  setenv("VORELHAL_DEVICE", profile.c_str(), 1);
  sim::Reset();

  std::string capture = TestDataPath("gps/com-1289.log");
  std::string body(CaptureBody(ReadFileOrFail(capture)));
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // Left by a server that was killed: it gives way, and does not come back.
    ASSERT_TRUE(sim::Update(
        [](sim::DeviceState& s) { s.sharedSerialPorts[kServedCom] = "/dev/pts/999999"; }));
    Served served = StartServe(profile, capture);
    ASSERT_EQ(served.path.rfind("/dev/pts/", 0), 0u) << served.path;
    EXPECT_EQ(sim::Snapshot().sharedSerialPorts.at(kServedCom), served.path);

    TRscombase channel;
    ASSERT_TRUE(channel.Open(kServedCom - 1, 9600, true));
    std::string received;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.size() < body.size() && std::chrono::steady_clock::now() < end) {
      DString piece;
      int32_t count = channel.Read(100, piece, 4096, true);
      received.append(piece.Text(), static_cast<size_t>(count));
    }
    channel.Close();
    EXPECT_EQ(received, body);

    ASSERT_EQ(kill(served.pid, signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(served.pid, &status, 0), served.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(sim::Snapshot().sharedSerialPorts.contains(kServedCom));
  }
  unsetenv("VORELHAL_DEVICE");
  sim::Reset();
}

}  // namespace
