// Where the Linux back-end finds the host's hardware, as the device profile's linux.* keys give
// it. Every path is taken under `root`, so a test can point the back-end at a fake tree.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace linuxhw {

struct Settings {
  std::string root = "/";
  // Empty: the backlight the kernel prefers (by its type), the first SD card in name order.
  std::string backlight;
  std::string mmc;
  // USB function mode (from 1) -> the configfs gadget that serves it.
  std::map<uint32_t, std::string> usbModeGadgets;
  // Whether a suspend request goes on to the login manager; refused otherwise.
  bool suspendAllowed = false;
};

}  // namespace linuxhw
