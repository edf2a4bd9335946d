// /sys/bus/mmc/devices/NAME/{type,cid}. The kernel does not pass the card's CRC byte on, so the
// last byte often reads 00; it is delivered as read and the HAL merges its own CRC into it.
#include "platform/linux/sd_card.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/host_facts.h"
#include "platform/linux/hardware_tree.h"

namespace linuxhw {

Result<std::string> FindSdCard(const Settings& settings) {
  Result<void> root = CheckRoot(settings);
  if (!root) return root.failure();
  std::string bus = HostPath(settings, "sys/bus/mmc/devices");
  if (!settings.mmc.empty()) return bus + "/" + settings.mmc + "/cid";
  Result<std::vector<std::string>> names = DeviceNames(bus);
  if (!names) return names.failure();
  for (const std::string& name : *names) {
    // An SDIO function or an eMMC shares the bus; an SD card, or the memory of a combo card, has
    // the CID of a card the user inserted.
    Result<std::string> type = ReadAttribute(bus + "/" + name + "/type");
    if (type && (*type == "SD" || *type == "SDcombo")) return bus + "/" + name + "/cid";
  }
  return Failure{bus + ": no SD card", ErrorCode::kNotFound};
}

Result<hw::SdCid> ReadSdCid(const std::string& cidPath) {
  Result<std::string> text = ReadAttribute(cidPath);
  if (!text) return text.failure();
  auto bytes = ce::ParseHexBytes(*text);
  if (!bytes || bytes->size() != hw::SdCid().size()) {
    return Failure{cidPath + ": '" + *text + "' is not 32 hexadecimal digits",
                   ErrorCode::kInvalidInput};
  }
  hw::SdCid cid{};
  std::copy(bytes->begin(), bytes->end(), cid.begin());
  return cid;
}

}  // namespace linuxhw
