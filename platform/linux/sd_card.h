// The SD card's CID register from the MMC bus in sysfs: the card the profile names, or the first
// whose type is SD. Linux keeps the register as 32 hexadecimal digits, most significant first.
#pragma once

#include "platform/device/device_state.h"
#include "runtime/result.h"

namespace linuxhw {

// The inserted card's CID, most significant byte first; a failure when there is no card.
Result<sim::SdCid> SdCardCid(const sim::LinuxHardware& hardware);

}  // namespace linuxhw
