// The state of the simulated device: what its profile sets and what calls change. One value type,
// so a profile, a test and the stand-ins all speak of the device in the same terms.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/hardware.h"
#include "platform/linux/settings.h"

namespace sim {

// A reading that comes from the host unless the profile gives it, or says there is none.
template <class T>
struct HostBacked {
  enum class Source { kHost, kGiven, kNone };
  Source source = Source::kHost;
  T value{};
};

using SdCid = hw::SdCid;
// The simulated card: manufacturer 0x56, OEM "VH", product "SIM01", revision 1.0, serial 1,
// made 2024-01.
inline constexpr SdCid kDefaultSdCid = {0x56, 0x56, 0x48, 0x53, 0x49, 0x4D, 0x30, 0x31,
                                        0x10, 0x00, 0x00, 0x00, 0x01, 0x01, 0x81, 0x93};

// The simulated backlight's highest level: ten steps, as many as the platform library's levels.
inline constexpr uint32_t kHighestBacklightLevel = 9;

// Which hardware answers the platform calls: the simulated parts of this state, or the host's
// own hardware through sysfs, configfs and the login manager.
enum class Platform { kSimulated, kLinux };

struct DeviceState {
  // Backlight level 0..kHighestBacklightLevel.
  uint32_t backlightLevel = 5;
  // Display power state (hw::kDisplayOn..hw::kDisplayOff) and whether the driver offers power
  // control.
  uint32_t displayPower = hw::kDisplayOn;
  bool displayPowerControl = true;
  // USB controller: whether opening the device layer succeeds, its status word and function mode.
  bool usbOpenSucceeds = true;
  int32_t usbStatus = 0;
  uint32_t usbFunctionMode = 0;
  // The inserted SD card's CID; none when no card is inserted.
  std::optional<SdCid> sdCid = kDefaultSdCid;
  // Whether the system grants a suspend request.
  bool suspendAllowed = true;
  // Available virtual memory in bytes; the host's free memory unless the profile sets it.
  HostBacked<uint32_t> memoryAvailVirtual;
  // The hardware identifier of the kernel's get-UUID request; the host's machine id by default.
  HostBacked<std::vector<uint8_t>> kernelUuid;
  // The registry's HKLM\Ident\Desc text (UTF-8); the host's OS name by default.
  HostBacked<std::string> registryIdentDesc;
  // Host devices for the serial ports: COM number (from 1) -> device path. A port not listed is
  // /dev/ttyS(n-1).
  std::map<uint32_t, std::string> serialPorts;
  // Serial ports one process maps for every process that shares the state file (a capture served
  // to applications as a receiver): COM number -> device path. They come before serialPorts.
  std::map<uint32_t, std::string> sharedSerialPorts;

  // Suspend requests the system granted.
  uint32_t suspendCount = 0;

  // The hardware the profile chose and, for Linux, where it is; both belong to this process, like
  // the serial port mapping, and take effect when the profile is read (Reset, ResetTo).
  Platform platform = Platform::kSimulated;
  linuxhw::Settings linuxHardware;

  // The file the device's state is shared through with other processes; empty when the state
  // belongs to this process alone.
  std::string stateFile;
  // Whether this process opened the device layer (each process opens its own).
  bool usbDeviceOpen = false;
};

}  // namespace sim
