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
#include <chrono>
#include <thread>
#include <vector>

#include "platform/device/control.h"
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

// Plays the source into the master until it ends or `stop`; why the source could not be read,
// or nothing.
std::string Feed(int master, const ReplaySource& source, uint32_t bytesPerSecond,
                 const std::atomic<bool>& stop) {
  RateBudget budget(bytesPerSecond);
  std::vector<char> buffer(kFeedPiece);
  size_t sent = 0, read = 0;  // the bytes of `buffer` still to send are [sent, read)
  auto next = std::chrono::steady_clock::now();
  while (!stop) {
    size_t allowed = bytesPerSecond == 0 ? SIZE_MAX : budget.Tick();
    while (allowed > 0 && !stop) {
      if (sent == read) {
        Result<size_t> got = source(buffer.data(), buffer.size());
        if (!got) return got.error();
        if (*got == 0) return {};
        sent = 0;
        read = *got;
      }
      pollfd writable{master, POLLOUT, 0};
      if (poll(&writable, 1, 50) <= 0) continue;
      ssize_t n = write(master, buffer.data() + sent, std::min(allowed, read - sent));
      if (n <= 0) continue;
      sent += static_cast<size_t>(n);
      allowed -= static_cast<size_t>(n);
    }
    next += RateBudget::kTick;
    std::this_thread::sleep_until(next);
  }
  return {};
}

}  // namespace

Result<bool> ReadChannel(TRscombase& channel, const std::function<bool(bool gotBytes)>& more,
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
      return true;
    }
    if (!more(count > 0)) return true;
  }
}

Result<bool> ReplayThroughPty(const ReplaySource& source, uint32_t bytesPerSecond,
                              const ReceivedBytes& received) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char slave[128] = {};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, slave, sizeof slave) != 0) {
    if (master >= 0) close(master);
    return Failure{"cannot make a pseudo-terminal pair"};
  }
  std::string slavePath = slave;
  sim::Update([&](sim::DeviceState& state) { state.serialPorts[kToolComNumber] = slavePath; });
  Result<bool> read = true;
  {
    TRscombase channel;
    try {
      channel.Open(static_cast<int32_t>(kToolComNumber) - 1, kReplayBaudRate, true);
    } catch (const TXErrorRScom& failure) {
      close(master);
      return Failure{"cannot open " + slavePath + ": " + Describe(failure)};
    }
    std::atomic<bool> fed{false}, stop{false};
    std::string feedError;
    std::thread feeder([&] {
      feedError = Feed(master, source, bytesPerSecond, stop);
      fed = true;
    });
    bool fedBeforeRead = false;
    read = ReadChannel(
        channel,
        [&](bool gotBytes) {
          bool finished = fedBeforeRead && !gotBytes;
          fedBeforeRead = fed;
          return !finished;
        },
        received);
    stop = true;
    feeder.join();
    if (!feedError.empty()) read = Failure{feedError};
  }
  close(master);
  return read;
}
