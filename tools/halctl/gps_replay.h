// Reading a GPS receiver through the serial channel: from a real port, or from a capture played
// into a pseudo-terminal pair as a receiver would send it, so a session runs without hardware.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "serial/rscom.h"

// The COM number halctl maps its own devices to: a replay's pseudo-terminal, or a device path
// given on the command line.
inline constexpr uint32_t kToolComNumber = 99;

using ReceivedBytes = std::function<void(std::string_view bytes)>;

// Reads the open channel, handing each piece that arrives to `received`, until `more()` answers
// false after a read that brought nothing (it is asked after every read). False with the
// channel's error text in `error` when a read fails.
bool ReadChannel(TRscombase& channel, const std::function<bool(bool gotBytes)>& more,
                 const ReceivedBytes& received, std::string& error);

// Plays `bytes` into the master side of a new pseudo-terminal pair at `bytesPerSecond` (0: as
// fast as the line takes them), while a channel on its slave side, mapped as kToolComNumber of the
// simulated device, reads them back into `received`. False with the reason in `error` when the
// pair or the channel cannot be set up or a read fails.
bool ReplayThroughPty(std::string_view bytes, uint32_t bytesPerSecond,
                      const ReceivedBytes& received, std::string& error);
