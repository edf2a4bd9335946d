// The replay's feeder runs on its own thread against a non-blocking master, so a channel that
// stops reading can never leave it stuck in a write. The replay ends once the feeder has sent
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

#include "platform/device/control.h"

namespace {

constexpr uint32_t kReplayBaudRate = 115200;
constexpr int32_t kReadTimeoutMs = 100;
constexpr int32_t kReadPiece = 4096;

std::string Describe(const TXErrorRScom& failure) {
  DString text;
  failure.Describe(text);
  return text.Text();
}

void Feed(int master, std::string_view bytes, uint32_t bytesPerSecond,
          const std::atomic<bool>& stop) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::milliseconds(10);
  const size_t perTick = bytesPerSecond == 0 ? bytes.size()
                                             : std::max<size_t>(1, bytesPerSecond / 100);
  auto next = Clock::now();
  size_t sent = 0;
  while (sent < bytes.size() && !stop) {
    size_t allowed = std::min(perTick, bytes.size() - sent);
    while (allowed > 0 && !stop) {
      pollfd writable{master, POLLOUT, 0};
      if (poll(&writable, 1, 50) <= 0) continue;
      ssize_t n = write(master, bytes.data() + sent, allowed);
      if (n <= 0) continue;
      sent += static_cast<size_t>(n);
      allowed -= static_cast<size_t>(n);
    }
    if (bytesPerSecond != 0) {
      next += kTick;
      std::this_thread::sleep_until(next);
    }
  }
}

}  // namespace

bool ReadChannel(TRscombase& channel, const std::function<bool(bool gotBytes)>& more,
                 const ReceivedBytes& received, std::string& error) {
  for (;;) {
    DString piece;
    int32_t count = 0;
    try {
      count = channel.Read(kReadTimeoutMs, piece, kReadPiece, true);
    } catch (const TXErrorRScom& failure) {
      error = Describe(failure);
      return false;
    }
    // The count covers every byte; the text would end at a NUL byte.
    if (count > 0) received(std::string_view(piece.Text(), static_cast<size_t>(count)));
    if (!more(count > 0)) return true;
  }
}

bool ReplayThroughPty(std::string_view bytes, uint32_t bytesPerSecond,
                      const ReceivedBytes& received, std::string& error) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char slave[128] = {};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, slave, sizeof slave) != 0) {
    error = "cannot make a pseudo-terminal pair";
    if (master >= 0) close(master);
    return false;
  }
  std::string slavePath = slave;
  sim::Update([&](sim::DeviceState& state) { state.serialPorts[kToolComNumber] = slavePath; });
  bool ok = false;
  {
    TRscombase channel;
    try {
      channel.Open(static_cast<int32_t>(kToolComNumber) - 1, kReplayBaudRate, true);
    } catch (const TXErrorRScom& failure) {
      error = "cannot open " + slavePath + ": " + Describe(failure);
      close(master);
      return false;
    }
    std::atomic<bool> fed{false}, stop{false};
    std::thread feeder([&] {
      Feed(master, bytes, bytesPerSecond, stop);
      fed = true;
    });
    bool fedBeforeRead = false;
    ok = ReadChannel(
        channel,
        [&](bool gotBytes) {
          bool finished = fedBeforeRead && !gotBytes;
          fedBeforeRead = fed;
          return !finished;
        },
        received, error);
    stop = true;
    feeder.join();
  }
  close(master);
  return ok;
}
