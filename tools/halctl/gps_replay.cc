// The replay's feeder runs on its own thread against a non-blocking master, so a channel that
// stops reading can never leave it stuck in a write; it reads its source a piece at a time, so a
// capture of any size plays in the same memory. The replay ends once the feeder has sent
// everything and a read that began after that brings nothing.
#include "tools/halctl/gps_replay.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/descriptors.h"
#include "tools/halctl/device_control.h"
#include "tools/halctl/rate_budget.h"

namespace {

constexpr uint32_t kReplayBaudRate = 115200;
constexpr int32_t kReadTimeoutMs = 100;
constexpr int32_t kReadPiece = 4096;
constexpr size_t kFeedPiece = 64 * 1024;

std::string Describe(const TXErrorRScom& failure) {
  DString text;
  failure.Describe(text);
  return text.Text();
}

}  // namespace

std::string FeedPaced(int fd, const ReplaySource& source, uint32_t bytesPerSecond,
                      const std::function<FeedGate()>& gate) {
  RateBudget budget(bytesPerSecond);
  std::vector<char> buffer(kFeedPiece);
  size_t sent = 0, read = 0;  // the bytes of `buffer` still to send are [sent, read)
  auto next = std::chrono::steady_clock::now();
  for (FeedGate now = gate(); now != FeedGate::kStop; now = gate()) {
    size_t allowed = now == FeedGate::kHold ? 0 : bytesPerSecond == 0 ? SIZE_MAX : budget.Tick();
    while (allowed > 0 && (now = gate()) == FeedGate::kSend) {
      if (sent == read) {
        Result<size_t> got = source(buffer.data(), buffer.size());
        if (!got) return got.error();
        if (*got == 0) return {};
        sent = 0;
        read = *got;
      }
      pollfd writable{fd, POLLOUT, 0};
      if (poll(&writable, 1, 50) <= 0) continue;
      ssize_t n = write(fd, buffer.data() + sent, std::min(allowed, read - sent));
      if (n <= 0) continue;
      sent += static_cast<size_t>(n);
      allowed -= static_cast<size_t>(n);
    }
    if (now == FeedGate::kStop) break;
    next += RateBudget::kTick;
    std::this_thread::sleep_until(next);
  }
  return {};
}

Result<void> ReadChannel(TRscombase& channel, const std::function<bool(bool gotBytes)>& more,
                         const ReceivedBytes& received) {
  for (;;) {
    DString piece;
    int32_t count = 0;
    try {
      count = channel.Read(kReadTimeoutMs, piece, kReadPiece, true);
    } catch (const TXErrorRScom& failure) {
      return Failure{Describe(failure)};
    }
    // The count covers every byte; the text would end at a NUL byte.
    if (count > 0 && !received(std::string_view(piece.Text(), static_cast<size_t>(count)))) {
      return {};
    }
    if (!more(count > 0)) return {};
  }
}

Result<PseudoTerminal> OpenPseudoTerminal() {
  FileDescriptor master(
      AboveStandardDescriptors(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)));
  char slave[128] = {};
  if (master.get() < 0 || grantpt(master.get()) != 0 || unlockpt(master.get()) != 0 ||
      ptsname_r(master.get(), slave, sizeof slave) != 0) {
    return Failure{"cannot make a pseudo-terminal pair", ErrorCode::kSystem, errno};
  }
  return PseudoTerminal{std::move(master), slave};
}

Result<void> ReplayThroughPty(const ReplaySource& source, uint32_t bytesPerSecond,
                              const ReceivedBytes& received) {
  Result<PseudoTerminal> pty = OpenPseudoTerminal();
  if (!pty) return pty.failure();
  const std::string& slavePath = pty->slavePath;
  device::MapPort(kToolComNumber, slavePath);
  TRscombase channel;
  try {
    channel.Open(static_cast<int32_t>(kToolComNumber) - 1, kReplayBaudRate, true);
  } catch (const TXErrorRScom& failure) {
    return Failure{"cannot open " + slavePath + ": " + Describe(failure)};
  }
  std::atomic<bool> fed{false}, stop{false};
  std::string feedError;
  std::thread feeder([&] {
    feedError = FeedPaced(pty->master.get(), source, bytesPerSecond,
                          [&] { return stop ? FeedGate::kStop : FeedGate::kSend; });
    fed = true;
  });
  bool fedBeforeRead = false;
  Result<void> read = ReadChannel(
      channel,
      [&](bool gotBytes) {
        bool finished = fedBeforeRead && !gotBytes;
        fedBeforeRead = fed;
        return !finished;
      },
      received);
  stop = true;
  feeder.join();
  if (!feedError.empty()) return Failure{feedError};
  return read;
}
