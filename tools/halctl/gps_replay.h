// Reading a GPS receiver through the serial channel: from a real port, or from a capture played
// into a pseudo-terminal pair as a receiver would send it, so a session runs without hardware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/file_read.h"
#include "runtime/result.h"
#include "serial/rscom.h"

// The COM number halctl maps its own devices to: a replay's pseudo-terminal, or a device path
// given on the command line.
inline constexpr uint32_t kToolComNumber = 99;

// Takes the bytes that arrived; answers whether to go on reading.
using ReceivedBytes = std::function<bool(std::string_view bytes)>;

// Reads the open channel, handing each piece that arrives to `received`, until `received`
// answers false or `more()` answers false after a read that brought nothing (it is asked after
// every read). The channel's error text when a read fails.
Result<void> ReadChannel(TRscombase& channel, const std::function<bool(bool gotBytes)>& more,
                         const ReceivedBytes& received);

// The next bytes to play, read into `buffer` (at most `size` of them): their count, 0 at the
// end, or why they could not be read.
using ReplaySource = std::function<Result<size_t>(char* buffer, size_t size)>;

// A new pseudo-terminal pair: its master side, non-blocking, and the path of its slave side.
struct PseudoTerminal {
  FileDescriptor master;
  std::string slavePath;
};
Result<PseudoTerminal> OpenPseudoTerminal();

// What a paced feed does next: send its tick's bytes, hold them (the budget does not grow), or end.
enum class FeedGate { kSend, kHold, kStop };

// Plays `source` into the non-blocking descriptor `fd` at `bytesPerSecond` (0: as fast as `fd`
// takes them), asking `gate` before each tick and each write; why the source could not be read,
// or nothing once it has ended or the gate said stop.
std::string FeedPaced(int fd, const ReplaySource& source, uint32_t bytesPerSecond,
                      const std::function<FeedGate()>& gate);

// Plays what `source` gives, as it gives it, into the master side of a new pseudo-terminal pair
// at `bytesPerSecond` (0: as fast as the line takes them), while a channel on its slave side,
// mapped as kToolComNumber of the simulated device, reads them back into `received`. Why not,
// when the pair or the channel cannot be set up, or reading the source or the channel fails.
Result<void> ReplayThroughPty(const ReplaySource& source, uint32_t bytesPerSecond,
                              const ReceivedBytes& received);
