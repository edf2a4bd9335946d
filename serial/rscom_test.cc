// Tests of the serial channel against a pseudo-terminal with a scripted peer: opening, line
// settings, bytes both ways, time-outs and the error reports.
#include "serial/rscom.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "platform/ce/last_error.h"
#include "platform/ce/system_error.h"
#include "platform/device/control.h"
#include "testing/pty_peer.h"
#include "testing/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// A loaded machine may run any step late, never early: each time bound is measured from the
// event it follows, and a call may end up to this much after its earliest end.
constexpr int64_t kLateMs = 5000;

// Expects `end` no sooner than `atLeastMs` after `from`, and no later than kLateMs beyond that.
void ExpectEndedAfter(Clock::time_point from, Clock::time_point end, int64_t atLeastMs) {
  const int64_t took = std::chrono::duration_cast<std::chrono::milliseconds>(end - from).count();
  EXPECT_GE(took, atLeastMs);
  EXPECT_LT(took, atLeastMs + kLateMs);
}

// The code, context text and system error of what `run` throws.
template <class Run>
std::string ErrorOf(Run run) {
  try {
    run();
  } catch (const TXErrorRScom& error) {
    DString text;
    error.Describe(text);
    return std::to_string(error.code()) + ": " + text.Text();
  }
  return "nothing thrown";
}

size_t CallsOf(const char* prefix) {
  auto journal = sim::Journal();
  return static_cast<size_t>(std::count_if(journal.begin(), journal.end(), [&](const auto& entry) {
    return entry.starts_with(prefix);
  }));
}

std::string AllByteValues() {
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i);
  return bytes;
}

// A channel on COM1, which is the slave side of a pseudo-terminal with a scripted peer.
class Channel : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    peer.AttachAs(1);
  }
  PtyPeer peer;
  TRscombase channel;
};

TEST(RscomError, DescribeGivesTheCodesTextMessageAndSystemError) {
  struct Case {
    uint32_t code;
    const char* message;
    uint32_t error;
    const char* text;
  } const kCases[] = {
      {0, "", 0, "Ya conectado"},
      {1, "", 0, ""},
      {2, "PurgeComm 1", 6, "Error de Windows: PurgeComm 1 lasterror= 6"},
      {3, "", 5, "Error en la recepcion lasterror= 5"},
      {4, "", 0, "Error, puerto cerrado!"},
      {5, "", 4294967295u, "Error, en la transmision! lasterror= 4294967295"},
      {99, "", 0, "Error default"},
  };
  for (const Case& c : kCases) {
    DString text("old text");
    TXErrorRScom(c.code, c.message, c.error).Describe(text);
    EXPECT_STREQ(text.Text(), c.text);
  }
}

TEST_F(Channel, OpensTheNumberedComNameAndSetsTheLineAsTheMasterSeesIt) {
  EXPECT_EQ(channel.port(), TRscombase::kNoPort);
  ASSERT_TRUE(channel.Open(0, 115200, true));
  EXPECT_EQ(CallsOf(("CreateFileW(COM1: " + peer.slavePath() + ")").c_str()), 1u);
  termios line{};
  ASSERT_EQ(tcgetattr(peer.master(), &line), 0);
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B115200));
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_NE(line.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_EQ(channel.timeouts().ReadIntervalTimeout, 40u);
  EXPECT_EQ(channel.timeouts().WriteTotalTimeoutConstant, 1000u);
  EXPECT_FALSE(channel.highPort());

  for (auto [port, name] : {std::pair{7, "COM8: /dev/ttyS7"}, std::pair{9, "COM10: /dev/ttyS9"}}) {
    TRscombase other;
    sim::ClearJournal();
    EXPECT_FALSE(other.Open(port, 9600, false));
    EXPECT_EQ(CallsOf((std::string("CreateFileW(") + name + ")").c_str()), 1u) << name;
    EXPECT_TRUE(other.highPort());
    EXPECT_EQ(ErrorOf([&] { other.Open(port, 9600, true); }), "1: ");
  }
}

TEST_F(Channel, OpenRefusesAnOpenChannelAPortInUseAndARateTheLineCannotTake) {
  ASSERT_TRUE(channel.Open(0, 9600, false));
  EXPECT_EQ(ErrorOf([&] { channel.Open(0, 9600, false); }), "0: Ya conectado");
  TRscombase second;
  EXPECT_FALSE(second.Open(0, 9600, false));
  EXPECT_EQ(ce::GetLastError(), ce::kErrorAccessDenied);
  EXPECT_FALSE(TRscombase::PortAvailable(0));
  EXPECT_TRUE(channel.Close());
  EXPECT_FALSE(channel.Close());
  EXPECT_TRUE(TRscombase::PortAvailable(0));
  EXPECT_TRUE(TRscombase::PortAvailable(TRscombase::kVirtualPort));
  EXPECT_FALSE(TRscombase::PortAvailable(TRscombase::kNoPort));

  EXPECT_FALSE(channel.Open(0, 12345, false));
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(ErrorOf([&] { channel.Open(0, 12345, true); }),
            "2: Error de Windows: SetCommState lasterror= 87");
  EXPECT_FALSE(channel.IsOpen());
}

TEST_F(Channel, EveryByteValuePassesBothWaysUnchanged) {
  ASSERT_TRUE(channel.Open(0, 9600, true));
  const std::string bytes = AllByteValues();
  peer.WriteAfter(0, bytes);
  DString out;
  ASSERT_EQ(channel.Read(2000, out, 256, true), 256);
  EXPECT_EQ(std::memcmp(out.Text(), bytes.data(), 256), 0);
  EXPECT_EQ(out.Length(), 0);  // the text ends at the first byte, a NUL

  EXPECT_TRUE(channel.Write(bytes.data(), 256, true));
  EXPECT_EQ(peer.WaitReceived(256, 5000), bytes);
}

TEST_F(Channel, ReadWaitsOutASilentPortAndReturnsAtItsMaximum) {
  ASSERT_TRUE(channel.Open(0, 9600, true));
  DString out("stale");
  auto call = Clock::now();
  EXPECT_EQ(channel.Read(300, out, -1, true), 0);
  ExpectEndedAfter(call, Clock::now(), 300);
  EXPECT_STREQ(out.Text(), "");

  // The maximum ends the read long before its time-out.
  peer.WriteAfter(50, "0123456789tail");
  EXPECT_EQ(channel.Read(10000, out, 10, true), 10);
  ExpectEndedAfter(peer.FirstStepAt(), Clock::now(), 0);
  EXPECT_STREQ(out.Text(), "0123456789");
}

TEST_F(Channel, ReadTimeOutZeroTakesWhatIsQueuedAtOnce) {
  ASSERT_TRUE(channel.Open(0, 9600, true));
  DString out;
  auto call = Clock::now();
  EXPECT_EQ(channel.Read(0, out, -1, true), 0);
  ExpectEndedAfter(call, Clock::now(), 0);
  peer.WriteAfter(0, "queued");
  while (channel.Read(0, out, -1, true) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_STREQ(out.Text(), "queued");
  EXPECT_EQ(channel.timeouts().ReadIntervalTimeout, ce::kMaxDword);
}

// The platform's time-out record as ReadFile follows it on the real line. Each case has a line
// of its own, whose peer sends "abc" and, long after, "def": the time-outs tell which of them
// the read takes, and its end is bounded from the call or from the sending of "abc".
TEST_F(Channel, IntervalTimerStartsAtTheFirstByteAndTheTotalRunsFromTheCall) {
  enum class From { kCall, kFirstBytes };
  constexpr int kSecondBytesLater = 2000;
  constexpr ce::DWORD kMax = ce::kMaxDword;
  struct Case {
    ce::COMMTIMEOUTS timeouts;
    int firstAt;      // ms after the script is set the peer sends "abc"
    From from;        // what the read's end is measured from
    int64_t atLeast;  // the read cannot end sooner after that
    int count;
  } const kCases[] = {
      {{40, 0, 0, 0, 0}, 100, From::kFirstBytes, 40, 3},     // interval only: waits for bytes
      {{40, 0, 5000, 0, 0}, 100, From::kFirstBytes, 40, 3},  // interval ends it before the total
      {{0, 0, 300, 0, 0}, 50, From::kCall, 300, 3},          // total only: runs its full length
      {{0, 0, 200, 0, 0}, 2000, From::kCall, 200, 0},        // total expires before anything comes
      {{kMax, kMax, 5000, 0, 0}, 100, From::kFirstBytes, 0, 3},  // returns with the first bytes
      {{kMax, kMax, 200, 0, 0}, 2000, From::kCall, 200, 0},      // or nothing after the constant
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.timeouts.ReadIntervalTimeout);
    SCOPED_TRACE(c.timeouts.ReadTotalTimeoutConstant);
    PtyPeer line;
    line.AttachAs(1);
    ce::HANDLE handle = ce::CreateFileW(u"COM1:", 0, 0, nullptr, ce::kOpenExisting, 0, nullptr);
    ASSERT_NE(handle, ce::InvalidHandleValue());
    ce::COMMTIMEOUTS timeouts = c.timeouts;
    ASSERT_TRUE(ce::SetCommTimeouts(handle, &timeouts));
    line.WriteAfter(c.firstAt, "abc");
    line.WriteAfter(c.firstAt + kSecondBytesLater, "def");
    char buffer[16];
    ce::DWORD got = 99;
    const auto call = Clock::now();
    EXPECT_TRUE(ce::ReadFile(handle, buffer, sizeof buffer, &got, nullptr));
    const auto end = Clock::now();
    EXPECT_EQ(got, static_cast<ce::DWORD>(c.count));
    ExpectEndedAfter(c.from == From::kCall ? call : line.FirstStepAt(), end, c.atLeast);
    ce::CloseHandle(handle);
  }
  peer.AttachAs(1);
  // Both totals 0 and the interval MAXDWORD: nothing queued, nothing waited for.
  ce::HANDLE handle = ce::CreateFileW(u"COM1", 0, 0, nullptr, ce::kOpenExisting, 0, nullptr);
  ce::COMMTIMEOUTS immediate{ce::kMaxDword, 0, 0, 0, 0};
  ASSERT_TRUE(ce::SetCommTimeouts(handle, &immediate));
  char buffer[4];
  ce::DWORD got = 99;
  EXPECT_TRUE(ce::ReadFile(handle, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(got, 0u);
  ce::CloseHandle(handle);
}

TEST_F(Channel, HangUpDuringAReadFailsAtOnceWithoutSpinning) {
  ASSERT_TRUE(channel.Open(0, 9600, true));
  peer.HangUpAfter(100);
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  DString out;
  EXPECT_EQ(ErrorOf([&] { channel.Read(20000, out, -1, true); }),
            "3: Error en la recepcion lasterror= 1617");
  ExpectEndedAfter(peer.FirstStepAt(), Clock::now(), 0);
  getrusage(RUSAGE_THREAD, &after);
  auto cpu = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000 + r.ru_utime.tv_usec +
           r.ru_stime.tv_usec;
  };
  EXPECT_LT(cpu(after) - cpu(before), 200000);  // microseconds
  EXPECT_EQ(channel.Read(100, out, -1, false), -1);
}

// A purge ends only the reads already under way, so the purge is repeated until one finds the
// read blocked; the read ends soon after the first purge made once it had begun.
TEST_F(Channel, PurgeOnAnotherThreadWakesABlockedRead) {
  ASSERT_TRUE(channel.Open(0, 9600, true));
  sim::ClearJournal();
  int32_t result = 0;
  std::atomic<bool> ended{false};
  Clock::time_point end;
  DString out;
  std::thread reader([&] {
    result = channel.Read(30000, out, -1, false);
    end = Clock::now();
    ended = true;
  });
  while (CallsOf("ReadFile") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto firstPurge = Clock::now();
  while (!ended && Clock::now() - firstPurge < std::chrono::milliseconds(kLateMs)) {
    channel.Purge(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reader.join();
  EXPECT_EQ(result, -1);
  ExpectEndedAfter(firstPurge, end, 0);
}

TEST_F(Channel, WriteFailsWithinItsTimeOutWhenThePeerStopsReading) {
  ASSERT_TRUE(channel.Open(0, 9600, true));
  peer.SetReading(false);
  std::string big(1 << 20, 'x');
  auto call = Clock::now();
  EXPECT_EQ(ErrorOf([&] { channel.Write(big.data(), static_cast<int32_t>(big.size()), true); }),
            "5: Error, en la transmision! lasterror= 1460");
  ExpectEndedAfter(call, Clock::now(), 1000);
  EXPECT_FALSE(channel.Write(big.data(), static_cast<int32_t>(big.size()), false));
}

TEST_F(Channel, WriteSendsNulTerminatedTextAndNothingForAnEmptyLength) {
  ASSERT_TRUE(channel.Open(0, 9600, true));
  sim::ClearJournal();
  EXPECT_TRUE(channel.Write("ignored", 0, true));
  EXPECT_TRUE(channel.Write("", -1, true));
  EXPECT_EQ(CallsOf("WriteFile"), 0u);
  EXPECT_TRUE(channel.Write("$PUBX,00*33\r\n", -1, true));
  EXPECT_EQ(peer.WaitReceived(13, 5000), "$PUBX,00*33\r\n");
}

// The peer answers only once the request has come, so the answer cannot be purged with the
// stale text, which is on the channel's side of the line before the exchange begins.
TEST_F(Channel, TransactPurgesWritesAndReadsTheAnswer) {
  ASSERT_TRUE(channel.Open(0, 9600, true));
  peer.WriteAfter(0, "stale");
  ASSERT_TRUE(peer.WaitQueued(5, 5000));
  DString out;
  int32_t count = 0;
  std::thread exchange([&] { count = channel.Transact("PING", out, 10000, -1, 4); });
  EXPECT_EQ(peer.WaitReceived(4, 5000), "PING");
  peer.WriteAfter(0, "PONG");
  exchange.join();
  EXPECT_EQ(count, 4);
  EXPECT_STREQ(out.Text(), "PONG");

  channel.Close();
  EXPECT_EQ(ErrorOf([&] { channel.Transact("PING", out, 100, -1, -1); }),
            "2: Error de Windows: PurgeComm 1 lasterror= 6");
  EXPECT_EQ(ErrorOf([&] { channel.Write("x", 1, false); }), "4: Error, puerto cerrado!");
  EXPECT_EQ(ErrorOf([&] { channel.Read(0, out, -1, false); }), "4: Error, puerto cerrado!");
}

TEST_F(Channel, SetReadTimeoutOnAClosedChannelOnlyStoresTheValue) {
  channel.SetReadTimeout(4000);
  EXPECT_TRUE(sim::Journal().empty());
  EXPECT_EQ(channel.timeouts().ReadTotalTimeoutConstant, 4000u);
}

TEST_F(Channel, AFailedTimeOutInstallReopensAndInstallsTheReadTimeOutAgain) {
  sim::UseTestClock(1000);
  ASSERT_TRUE(channel.Open(0, 9600, true));
  sim::ClearJournal();
  sim::FailCall("SetCommTimeouts", 1);
  DString out;
  EXPECT_EQ(channel.Read(100, out, -1, true), 0);  // a silent port still times out
  EXPECT_EQ(CallsOf("Sleep(3000)"), 1u);
  EXPECT_EQ(CallsOf("Sleep(1000)"), 1u);
  auto journal = sim::Journal();
  auto read = std::find_if(journal.begin(), journal.end(),
                           [](const std::string& e) { return e.starts_with("ReadFile"); });
  auto install =
      std::find_if(std::make_reverse_iterator(read), journal.rend(),
                   [](const std::string& e) { return e.starts_with("SetCommTimeouts"); });
  ASSERT_NE(install, journal.rend());
  EXPECT_TRUE(install->ends_with(", 40 0 100 0 1000)")) << *install;

  sim::FailCall("SetCommTimeouts", 1);
  sim::FailCall("SetCommTimeouts", 3);
  EXPECT_EQ(ErrorOf([&] { channel.Read(100, out, -1, true); }),
            "2: Error de Windows: SetCommTimeOuts2 lasterror= 31");
  EXPECT_FALSE(channel.IsOpen());
}

TEST_F(Channel, FailedSystemCallsReachTheirErrors) {
  sim::UseTestClock(0);
  ASSERT_TRUE(channel.Open(0, 9600, true));
  sim::FailCall("PurgeComm", 1);
  EXPECT_NO_THROW(channel.Purge(true));  // the first clear is tried once more
  sim::FailCall("PurgeComm", 2);
  EXPECT_EQ(ErrorOf([&] { channel.Purge(true); }),
            "2: Error de Windows: PurgeComm 2 lasterror= 31");
  EXPECT_FALSE(channel.IsOpen());  // a failed checked call closes the port

  ASSERT_TRUE(channel.Open(0, 9600, true));
  sim::FailCall("PurgeComm", 1);
  sim::FailCall("PurgeComm", 2);
  channel.Purge(false);
  EXPECT_TRUE(channel.IsOpen());

  sim::FailCall("WriteFile", 1);
  EXPECT_EQ(ErrorOf([&] { channel.Write("x", 1, true); }),
            "5: Error, en la transmision! lasterror= 31");
  sim::FailCall("WriteFile", 1);
  EXPECT_FALSE(channel.Write("x", 1, false));

  DString out;
  sim::FailCall("ReadFile", 1);
  EXPECT_EQ(ErrorOf([&] { channel.Read(10, out, -1, true); }),
            "3: Error en la recepcion lasterror= 31");
  sim::FailCall("ReadFile", 1);
  EXPECT_EQ(channel.Read(10, out, -1, false), -1);

  sim::FailCall("GetCommTimeouts", 1);
  channel.Close();
  EXPECT_EQ(ErrorOf([&] { channel.Open(0, 9600, true); }),
            "2: Error de Windows: GetCommTimeOuts lasterror= 31");
  EXPECT_FALSE(channel.IsOpen());
}

TEST_F(Channel, AMaximumThatCannotBeHeldFailsLikeAFailedRead) {
  ASSERT_TRUE(channel.Open(0, 9600, true));
  DString out;
  EXPECT_EQ(channel.Read(0, out, INT32_MAX, false), -1);
  EXPECT_EQ(channel.Read(0, out, INT32_MAX - 10, false), -1);
  EXPECT_EQ(ErrorOf([&] { channel.Read(0, out, INT32_MAX - 10, true); }),
            "3: Error en la recepcion lasterror= 8");
  EXPECT_TRUE(channel.IsOpen());
}

class VirtualPort : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    TRscombase::ClearVirtualInput();
    ASSERT_TRUE(channel.Open(TRscombase::kVirtualPort, 0, true));
  }
  void TearDown() override {
    TRscombase::ClearVirtualInput();
    DeviceTest::TearDown();
  }
  TRscombase channel;
};

TEST_F(VirtualPort, ReadTakesTheUnreadTextAndThenWaitsForMore) {
  sim::UseTestClock(0xFFFFFFF0u);  // the wait crosses the tick count's wrap
  DString out("stale");
  EXPECT_EQ(channel.Read(0, out, -1, true), 0);
  EXPECT_TRUE(TRscombase::PutVirtualInput("$GPGLL,"));
  EXPECT_TRUE(TRscombase::PutVirtualInput("4916.45"));
  EXPECT_EQ(channel.Read(0, out, -1, true), 14);
  EXPECT_STREQ(out.Text(), "$GPGLL,4916.45");
  sim::ClearJournal();
  EXPECT_EQ(channel.Read(500, out, -1, true), 0);
  EXPECT_EQ(CallsOf("Sleep(100)"), 5u);
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(ErrorOf([&] { channel.Write("x", 1, true); }),
            "5: Error, en la transmision! lasterror= 6");
  EXPECT_FALSE(channel.Write("x", 1, false));
  channel.Purge(true);
}

TEST_F(VirtualPort, UnreadTextIsBoundedByTheBuffer) {
  std::string most(TRscombase::kBufferSize - 1, 'a');
  EXPECT_TRUE(TRscombase::PutVirtualInput(most.c_str()));
  EXPECT_FALSE(TRscombase::PutVirtualInput("bc"));
  EXPECT_TRUE(TRscombase::PutVirtualInput("b"));
  DString out;
  EXPECT_EQ(channel.Read(0, out, -1, true), static_cast<int32_t>(TRscombase::kBufferSize));
}

TEST_F(VirtualPort, AWaitingReadGetsTextPutOnAnotherThread) {
  DString out;
  int32_t count = 0;
  std::thread reader([&] { count = channel.Read(20000, out, -1, true); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  TRscombase::PutVirtualInput("hello");
  reader.join();
  EXPECT_EQ(count, 5);
  EXPECT_STREQ(out.Text(), "hello");
}

}  // namespace
