// The device's hardware as the stand-ins reach it: backlight, display power, USB controller, SD
// card and suspend. Two implementations answer it, the simulated device and the host's own
// hardware under Linux; the one in force is chosen when the device profile is read, so a stand-in
// keeps its own duties (journal, injected failures, results, last errors) and never asks which.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/result.h"

namespace hw {

// A CID register, most significant byte (the manufacturer) first, last byte CRC-7 and end bit.
using SdCid = std::array<uint8_t, 16>;

// The display power states, numbered as the display driver's power record carries them.
inline constexpr uint32_t kDisplayOn = 1;
inline constexpr uint32_t kDisplayStandby = 2;
inline constexpr uint32_t kDisplaySuspend = 3;
inline constexpr uint32_t kDisplayOff = 4;

// Every call may come from any thread. A failure carries its reason; an implementation has said
// it already where the people running the program see it, so a caller only passes it on.
class Hardware {
 public:
  virtual ~Hardware() = default;

  // The backlight in its own steps, 0 (darkest) .. HighestBacklightLevel().
  virtual Result<uint32_t> HighestBacklightLevel() = 0;
  virtual Result<uint32_t> BacklightLevel() = 0;
  virtual Result<void> SetBacklightLevel(uint32_t level) = 0;

  // Whether the display can be switched at all; without that the power calls fail.
  virtual bool HasDisplayPowerControl() = 0;
  // The display power state, one of kDisplayOn .. kDisplayOff.
  virtual Result<uint32_t> DisplayPower() = 0;
  virtual Result<void> SetDisplayPower(uint32_t state) = 0;

  // Succeeds when the USB controller can be used at all (the device layer opens).
  virtual Result<void> OpenUsbDevice() = 0;
  // The status word: bit value 1 a cable, bit value 2 a PC (a host) at its other end.
  virtual Result<int32_t> UsbStatus() = 0;
  // The function mode in force, 0 for none.
  virtual Result<uint32_t> UsbFunctionMode() = 0;
  // Chooses the mode EnableUsbFunction puts in force.
  virtual Result<void> SetUsbFunctionMode(uint32_t mode) = 0;
  virtual Result<void> EnableUsbFunction() = 0;

  // The inserted card's CID; a failure when there is no card.
  virtual Result<SdCid> SdCardCid() = 0;

  // True once the device has been suspended (and has resumed, or the request is queued); false
  // when suspending is not allowed; a failure when the request could not be made.
  virtual Result<bool> Suspend() = 0;

  // Which hardware answers and the devices it uses, for people: "simulated", "linux (...)".
  virtual std::string Describe() = 0;
};

// The hardware in force for this process, from its device profile.
std::shared_ptr<Hardware> HardwareInForce();

}  // namespace hw
