// The shared port rule on a real lock file: a mapping counts while its server's lock lives (a
// server killed with SIGKILL included), a lock proves only its own port and terminal, and files of
// another user steer nothing.
#include "platform/device/served_ports.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "testing/test_support.h"

namespace sim {
namespace {

constexpr uint32_t kCom = 3;

class ServedPorts : public ::testing::Test {
 protected:
  ServedPorts() {
    state.stateFile = dir.File("state");
    std::ofstream(state.stateFile) << "shared\n";
  }

  // What a reader in another process would open: a copy, as each loads the state file.
  std::optional<std::string> ReadersPort(uint32_t number = kCom) {
    DeviceState reader = state;
    return UsableSharedPort(reader, number);
  }

  TempDir dir;
  DeviceState state;
};

TEST_F(ServedPorts, AMappingCountsWhileItsClaimLivesAndIsDroppedAfter) {
  std::optional<ServedPortClaim> claim;
  {
    Result<ServedPortClaim> taken = ClaimServedPort(state, kCom, "/dev/pts/4242");
    ASSERT_TRUE(taken) << taken.error();
    claim.emplace(std::move(*taken));
  }
  EXPECT_EQ(ReadersPort(), "/dev/pts/4242");
  EXPECT_EQ(UsableSharedPorts(state), (std::map<uint32_t, std::string>{{kCom, "/dev/pts/4242"}}));

  Result<ServedPortClaim> second = ClaimServedPort(state, kCom, "/dev/pts/4243");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "COM3 is served already, on /dev/pts/4242");
  EXPECT_EQ(state.sharedSerialPorts.at(kCom), "/dev/pts/4242");

  // The lock stands for its port and terminal together: the same terminal under another port,
  // or another terminal under this port, is not live.
  DeviceState edited = state;
  edited.sharedSerialPorts = {{kCom, "/dev/pts/4243"}, {kCom + 1, "/dev/pts/4242"}};
  EXPECT_TRUE(UsableSharedPorts(edited).empty());
  EXPECT_TRUE(edited.sharedSerialPorts.empty()) << "dead mappings are dropped when read";

  claim.reset();
  EXPECT_EQ(UsableSharedPort(state, kCom), std::nullopt);
  EXPECT_FALSE(state.sharedSerialPorts.contains(kCom));
  EXPECT_TRUE(ClaimServedPort(state, kCom, "/dev/pts/4243"));
}

TEST_F(ServedPorts, AKilledServersMappingIsNeverUsed) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t server = fork();
  if (server == 0) {
    Result<ServedPortClaim> claim = ClaimServedPort(state, kCom, "/dev/pts/4242");
    char byte = claim ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ASSERT_EQ(byte, 'y');
  // The child's mapping, as the state file would carry it to this process.
  state.sharedSerialPorts[kCom] = "/dev/pts/4242";
  EXPECT_EQ(ReadersPort(), "/dev/pts/4242");

  ASSERT_EQ(kill(server, SIGKILL), 0);
  ASSERT_EQ(waitpid(server, nullptr, 0), server);
  EXPECT_EQ(UsableSharedPort(state, kCom), std::nullopt);
  EXPECT_TRUE(state.sharedSerialPorts.empty());
}

TEST_F(ServedPorts, OnlyAServersPseudoTerminalInAFileOfThisUserCounts) {
  for (const char* path : {"/dev/ttyUSB0", "/dev/pts/", "/dev/pts/1x", "/tmp/pts/1"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ClaimServedPort(state, kCom, path));
    DeviceState reader = state;
    reader.sharedSerialPorts[kCom] = path;
    EXPECT_EQ(UsableSharedPort(reader, kCom), std::nullopt);
  }
  DeviceState unshared;
  EXPECT_FALSE(ClaimServedPort(unshared, kCom, "/dev/pts/1"));
}

TEST_F(ServedPorts, AFileOfAnotherUserSteersNoPort) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t kNobody = 65534;
  Result<ServedPortClaim> claim = ClaimServedPort(state, kCom, "/dev/pts/4242");
  ASSERT_TRUE(claim) << claim.error();
  for (const std::string& file : {state.stateFile, ServedPortsLockPath(state.stateFile)}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    DeviceState reader = state;
    EXPECT_EQ(UsableSharedPort(reader, kCom), std::nullopt);
    EXPECT_EQ(reader.sharedSerialPorts.at(kCom), "/dev/pts/4242") << "ignored, not dropped";
    Result<ServedPortClaim> refused = ClaimServedPort(reader, kCom + 1, "/dev/pts/4243");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("belongs to uid 65534, neither this user nor root"),
              std::string::npos)
        << refused.error();
    ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
    EXPECT_EQ(ReadersPort(), "/dev/pts/4242");
  }
}

}  // namespace
}  // namespace sim
