// /sys/bus/mmc/devices/NAME/{type,cid}. The kernel does not pass the card's CRC byte on, so the
// last byte often reads 00; it is delivered as read and the HAL merges its own CRC into it.
#include "platform/linux/sd_card.h"

#include <algorithm>
#include <string>

#include "platform/ce/host_facts.h"
#include "platform/linux/hardware_tree.h"

namespace linuxhw {
namespace {

Result<std::string> CardFolder(const sim::LinuxHardware& hardware) {
  std::string bus = HostPath(hardware, "sys/bus/mmc/devices");
  if (!hardware.mmc.empty()) return bus + "/" + hardware.mmc;
  Result<std::vector<std::string>> names = DeviceNames(bus);
  if (!names) return Failure{names.error()};
  for (const std::string& name : *names) {
    // An SDIO function or an eMMC shares the bus; only an SD card has a CID of its own to give.
    Result<std::string> type = ReadAttribute(bus + "/" + name + "/type");
    if (type && *type == "SD") return bus + "/" + name;
  }
  return Failure{bus + ": no SD card"};
}

}  // namespace

Result<sim::SdCid> SdCardCid(const sim::LinuxHardware& hardware) {
  Result<std::string> folder = CardFolder(hardware);
  if (!folder) return Failure{folder.error()};
  std::string path = *folder + "/cid";
  Result<std::string> text = ReadAttribute(path);
  if (!text) return Failure{text.error()};
  auto bytes = ce::ParseHexBytes(*text);
  if (!bytes || bytes->size() != sim::SdCid().size()) {
    return Failure{path + ": '" + *text + "' is not 32 hexadecimal digits"};
  }
  sim::SdCid cid{};
  std::copy(bytes->begin(), bytes->end(), cid.begin());
  return cid;
}

}  // namespace linuxhw
