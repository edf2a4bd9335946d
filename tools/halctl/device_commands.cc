// The device commands: readings and settings of the display, USB, power, memory and SD card,
// each made through the HAL's exports.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "hal/vorelhal.h"
#include "strings/dstring.h"
#include "tools/halctl/command.h"

namespace {

using Args = std::span<char* const>;

template <class Function>
auto Call(const HalLibrary& hal, const char* name) {
  return hal.Get<Function>(name)();
}

std::string Version(const HalLibrary& hal) {
  DString text;
  hal.Get<DString&(DString&)>("HAL_VorelHAL_Version")(text);
  return text.Text();
}

const char* OnOff(HAL_BOOL value) { return value != 0 ? "on" : "off"; }
const char* YesNo(HAL_BOOL value) { return value != 0 ? "yes" : "no"; }

int Usage(std::string_view usage) {
  std::cerr << "usage: halctl " << usage << '\n';
  return kExitUsage;
}

int Info(const HalLibrary& hal, Args args) {
  if (!args.empty()) return Usage("info");
  char cid[33];
  bool hasCard = hal.Get<HAL_BOOL(char*)>("HAL_GetSDCID")(cid) != 0;
  std::cout << "version: " << Version(hal) << '\n'
            << "brightness: " << Call<int32_t()>(hal, "HAL_GetBrightness") << "%\n"
            << "video power: " << OnOff(Call<HAL_BOOL()>(hal, "HAL_Get_Video_Power")) << '\n'
            << "usb status: " << Call<int32_t()>(hal, "HAL_GetUSBStatus") << '\n'
            << "usb cable to pc: " << YesNo(Call<HAL_BOOL()>(hal, "HAL_GetUSBCablePC")) << '\n'
            << "usb function mode: " << YesNo(Call<HAL_BOOL()>(hal, "HAL_GetUSBMode")) << '\n'
            << "free memory: " << Call<uint32_t()>(hal, "HAL_FreeMemory") << " KiB\n"
            << "sd cid: " << (hasCard ? cid : "none") << '\n'
            << "os version: " << OsVersion(hal).value_or("none") << '\n';
  return kExitOk;
}

int Brightness(const HalLibrary& hal, Args args) {
  if (args.size() > 1) return Usage("brightness [PERCENT]");
  if (args.size() == 1) {
    long long percent = 0;
    if (!ParseInt(args[0], percent) || percent < 0 || percent > 100) {
      std::cerr << "halctl: brightness must be a percentage 0..100\n";
      return kExitUsage;
    }
    if (hal.Get<int32_t(int32_t)>("HAL_SetBrightness")(static_cast<int32_t>(percent)) == 0) {
      std::cerr << "halctl: the device did not set the brightness\n";
      return kExitDeviceFailure;
    }
  }
  std::cout << Call<int32_t()>(hal, "HAL_GetBrightness") << '\n';
  return kExitOk;
}

int Backlight(const HalLibrary& hal, Args args) {
  if (args.size() != 1) return Usage("backlight on|off");
  std::string_view state = args[0];
  if (state != "on" && state != "off") return Usage("backlight on|off");
  hal.Get<HAL_BOOL(HAL_BOOL)>("HAL_SetBacklight")(state == "on" ? 1 : 0);
  std::cout << "brightness: " << Call<int32_t()>(hal, "HAL_GetBrightness") << "%\n";
  return kExitOk;
}

int Display(const HalLibrary& hal, Args args) {
  std::string_view action = args.empty() ? "status" : args[0];
  if (args.size() > 1 || (action != "on" && action != "off" && action != "status")) {
    return Usage("display [on|off|status]");
  }
  if (action == "on") Call<void()>(hal, "HAL_Video_PowerOn");
  if (action == "off") Call<void()>(hal, "HAL_Video_PowerOff");
  std::cout << OnOff(Call<HAL_BOOL()>(hal, "HAL_Get_Video_Power")) << '\n';
  return kExitOk;
}

int Usb(const HalLibrary& hal, Args args) {
  if (args.size() == 2 && std::string_view(args[0]) == "mode") {
    long long mode = 0;
    if (!ParseInt(args[1], mode) || mode < 0 || mode > 255) {
      std::cerr << "halctl: the USB mode is a number 0..255\n";
      return kExitUsage;
    }
    if (hal.Get<int32_t(uint8_t)>("HAL_SetUSBMode")(static_cast<uint8_t>(mode)) == 0) {
      std::cerr << "halctl: the device did not enable the USB function\n";
      return kExitDeviceFailure;
    }
  } else if (!args.empty()) {
    return Usage("usb [mode N]");
  }
  std::cout << "status: " << Call<int32_t()>(hal, "HAL_GetUSBStatus") << '\n'
            << "cable to pc: " << YesNo(Call<HAL_BOOL()>(hal, "HAL_GetUSBCablePC")) << '\n'
            << "function mode: " << YesNo(Call<HAL_BOOL()>(hal, "HAL_GetUSBMode")) << '\n';
  return kExitOk;
}

int Suspend(const HalLibrary& hal, Args args) {
  if (!args.empty()) return Usage("suspend");
  if (Call<HAL_BOOL()>(hal, "HAL_PowerShutdown") == 0) {
    std::cerr << "halctl: the system refused to suspend\n";
    return kExitDeviceFailure;
  }
  std::cout << "suspended and resumed\n";
  return kExitOk;
}

int Memory(const HalLibrary& hal, Args args) {
  if (!args.empty()) return Usage("memory");
  std::cout << Call<uint32_t()>(hal, "HAL_FreeMemory") << " KiB\n";
  return kExitOk;
}

int SdCid(const HalLibrary& hal, Args args) {
  if (!args.empty()) return Usage("sd-cid");
  char cid[33];
  if (hal.Get<HAL_BOOL(char*)>("HAL_GetSDCID")(cid) == 0) {
    std::cerr << "halctl: no SD card CID (no card, or it cannot be read)\n";
    return kExitDeviceFailure;
  }
  std::cout << cid << '\n';
  return kExitOk;
}

}  // namespace

std::vector<Command> DeviceCommands() {
  return {
      {"info", "info                      every reading the library has", Info},
      {"brightness", "brightness [PERCENT]      read or set the display brightness", Brightness},
      {"backlight", "backlight on|off          switch the backlight", Backlight},
      {"display", "display [on|off|status]   switch or read the display power", Display},
      {"usb", "usb [mode N]              USB status, or set the function mode", Usb},
      {"suspend", "suspend                   suspend the device until it resumes", Suspend},
      {"memory", "memory                    free memory in KiB", Memory},
      {"sd-cid", "sd-cid                    the SD card's CID register", SdCid},
  };
}
