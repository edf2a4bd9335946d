// The SD card's CID register from the MMC bus in sysfs: the card the profile names, or the first
// whose type is SD or SDcombo (SD memory with SDIO). Linux keeps the register as 32 hexadecimal
// digits, most significant first.
#pragma once

#include <string>

#include "platform/hardware.h"
#include "platform/linux/settings.h"
#include "runtime/result.h"

namespace linuxhw {

// The path of the inserted card's cid attribute; a failure when there is no card.
Result<std::string> FindSdCard(const Settings& settings);

// The card's CID, most significant byte first.
Result<hw::SdCid> ReadSdCid(const std::string& cidPath);

}  // namespace linuxhw
