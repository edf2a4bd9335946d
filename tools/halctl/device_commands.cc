// The device commands: readings and settings of the display, USB, power, memory and SD card,
// each made through the HAL's exports.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#include "hal/vorelhal.h"
#include "strings/dstring.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"

namespace {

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

// The readings several commands show, each under one field name.
Record& AddBrightness(Record& record, const HalLibrary& hal, std::string_view label) {
  int32_t percent = Call<int32_t()>(hal, "HAL_GetBrightness");
  std::string text = std::to_string(percent);
  return record.Add("brightness", percent, label.empty() ? text : std::string(label) + text + "%");
}

Record& AddVideoPower(Record& record, const HalLibrary& hal, std::string_view label) {
  HAL_BOOL on = Call<HAL_BOOL()>(hal, "HAL_Get_Video_Power");
  return record.Add("video_power", on != 0, std::string(label) + OnOff(on));
}

Record& AddUsb(Record& record, const HalLibrary& hal, std::string_view prefix) {
  int32_t status = Call<int32_t()>(hal, "HAL_GetUSBStatus");
  HAL_BOOL cable = Call<HAL_BOOL()>(hal, "HAL_GetUSBCablePC");
  HAL_BOOL mode = Call<HAL_BOOL()>(hal, "HAL_GetUSBMode");
  std::string p(prefix);
  return record.Add("usb_status", status, p + "status: " + std::to_string(status))
      .Add("usb_cable_pc", cable != 0, p + "cable to pc: " + YesNo(cable))
      .Add("usb_function_mode", mode != 0, p + "function mode: " + YesNo(mode));
}

Record& AddFreeMemory(Record& record, const HalLibrary& hal, std::string_view label) {
  uint32_t kib = Call<uint32_t()>(hal, "HAL_FreeMemory");
  return record.Add("free_memory_kib", kib, std::string(label) + std::to_string(kib) + " KiB");
}

CommandRun Info(CLI::App&) {
  return [](const HalLibrary& hal, const Output& out) {
    char cid[33];
    bool hasCard = hal.Get<HAL_BOOL(char*)>("HAL_GetSDCID")(cid) != 0;
    std::string version = Version(hal);
    Record record;
    record.Add("version", version, "version: " + version);
    AddBrightness(record, hal, "brightness: ");
    AddVideoPower(record, hal, "video power: ");
    AddUsb(record, hal, "usb ");
    AddFreeMemory(record, hal, "free memory: ");
    record.Add("sd_cid", hasCard ? Json(cid) : Json(nullptr),
               std::string("sd cid: ") + (hasCard ? cid : "none"));
    std::optional<std::string> os = OsVersion(hal);
    record.Add("os_version", os ? Json(*os) : Json(nullptr), "os version: " + os.value_or("none"));
    out.Print(record);
    return kExitOk;
  };
}

CommandRun Brightness(CLI::App& command) {
  auto percentText = std::make_shared<std::optional<std::string>>();
  command.add_option("PERCENT", *percentText, "the brightness to set, 0..100");
  return [percentText](const HalLibrary& hal, const Output& out) {
    if (*percentText) {
      long long percent = 0;
      if (!ParseInt(**percentText, percent) || percent < 0 || percent > 100) {
        std::cerr << "halctl: brightness must be a percentage 0..100\n";
        return kExitUsage;
      }
      if (hal.Get<int32_t(int32_t)>("HAL_SetBrightness")(static_cast<int32_t>(percent)) == 0) {
        std::cerr << "halctl: the device did not set the brightness\n";
        return kExitDeviceFailure;
      }
      if (!DeviceStateShared()) return kExitDeviceFailure;
    }
    Record record;
    out.Print(AddBrightness(record, hal, ""));
    return kExitOk;
  };
}

CommandRun Backlight(CLI::App& command) {
  auto state = std::make_shared<std::string>();
  command.add_option("STATE", *state, "on or off")->required();
  return [state](const HalLibrary& hal, const Output& out) {
    if (*state != "on" && *state != "off") return Usage("backlight on|off");
    hal.Get<HAL_BOOL(HAL_BOOL)>("HAL_SetBacklight")(*state == "on" ? 1 : 0);
    if (!DeviceStateShared()) return kExitDeviceFailure;
    Record record;
    out.Print(AddBrightness(record, hal, "brightness: "));
    return kExitOk;
  };
}

CommandRun Display(CLI::App& command) {
  auto action = std::make_shared<std::string>("status");
  command.add_option("ACTION", *action, "on, off or status (the default)");
  return [action](const HalLibrary& hal, const Output& out) {
    if (*action != "on" && *action != "off" && *action != "status") {
      return Usage("display [on|off|status]");
    }
    if (*action == "on") Call<void()>(hal, "HAL_Video_PowerOn");
    if (*action == "off") Call<void()>(hal, "HAL_Video_PowerOff");
    if (*action != "status" && !DeviceStateShared()) return kExitDeviceFailure;
    Record record;
    out.Print(AddVideoPower(record, hal, ""));
    return kExitOk;
  };
}

CommandRun Usb(CLI::App& command) {
  auto word = std::make_shared<std::string>();
  auto number = std::make_shared<std::optional<std::string>>();
  command.add_option("mode", *word, "mode: set and enable a function mode first");
  command.add_option("N", *number, "the function mode, 0..255");
  return [word, number](const HalLibrary& hal, const Output& out) {
    if (*word == "mode" && *number) {
      long long mode = 0;
      if (!ParseInt(**number, mode) || mode < 0 || mode > 255) {
        std::cerr << "halctl: the USB mode is a number 0..255\n";
        return kExitUsage;
      }
      if (hal.Get<int32_t(uint8_t)>("HAL_SetUSBMode")(static_cast<uint8_t>(mode)) == 0) {
        std::cerr << "halctl: the device did not enable the USB function\n";
        return kExitDeviceFailure;
      }
      if (!DeviceStateShared()) return kExitDeviceFailure;
    } else if (!word->empty()) {
      return Usage("usb [mode N]");
    }
    Record record;
    out.Print(AddUsb(record, hal, ""));
    return kExitOk;
  };
}

CommandRun Suspend(CLI::App&) {
  return [](const HalLibrary& hal, const Output& out) {
    if (Call<HAL_BOOL()>(hal, "HAL_PowerShutdown") == 0) {
      std::cerr << "halctl: the system refused to suspend\n";
      return kExitDeviceFailure;
    }
    if (!DeviceStateShared()) return kExitDeviceFailure;
    out.Print(Record().Add("suspended", true, "suspended and resumed"));
    return kExitOk;
  };
}

CommandRun Memory(CLI::App&) {
  return [](const HalLibrary& hal, const Output& out) {
    Record record;
    out.Print(AddFreeMemory(record, hal, ""));
    return kExitOk;
  };
}

CommandRun SdCid(CLI::App&) {
  return [](const HalLibrary& hal, const Output& out) {
    char cid[33];
    if (hal.Get<HAL_BOOL(char*)>("HAL_GetSDCID")(cid) == 0) {
      std::cerr << "halctl: no SD card CID (no card, or it cannot be read)\n";
      return kExitDeviceFailure;
    }
    out.Print(Record().Add("sd_cid", cid, cid));
    return kExitOk;
  };
}

}  // namespace

std::vector<Command> DeviceCommands() {
  return {
      {"info", "info", "every reading the library has", "halctl info\nhalctl info --json", Info},
      {"brightness", "brightness [PERCENT]", "read or set the display brightness",
       "halctl brightness 80", Brightness},
      {"backlight", "backlight on|off", "switch the backlight", "halctl backlight off", Backlight},
      {"display", "display [on|off|status]", "switch or read the display power",
       "halctl display off", Display},
      {"usb", "usb [mode N]", "USB status, or set the function mode", "halctl usb mode 3", Usb},
      {"suspend", "suspend", "suspend the device until it resumes", "halctl suspend", Suspend},
      {"memory", "memory", "free memory in KiB", "halctl memory --json", Memory},
      {"sd-cid", "sd-cid", "the SD card's CID register", "halctl sd-cid", SdCid},
  };
}
