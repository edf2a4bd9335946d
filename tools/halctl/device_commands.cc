// The device commands: readings and settings of the display, USB, power, memory and SD card,
// each made through the HAL's exports.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hal/vorelhal.h"
#include "strings/dstring.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"
#include "tools/halctl/device_control.h"

namespace {

template <class Function>
auto Call(const HalLibrary& hal, const char* name) {
  // The return type is deduced from the signature the caller names, so `Call<void()>` works as
  // well as a reading. Exports that take arguments go through `hal.Get` directly.
  return hal.Get<Function>(name)();
}

std::string Version(const HalLibrary& hal) {
  DString text;
  // The export fills the string passed by reference; the reference it returns is ignored and the
  // local is read instead.
  hal.Get<DString&(DString&)>("HAL_VorelHAL_Version")(text);
  return text.Text();
}

const char* OnOff(HAL_BOOL value) {
  return value != 0 ? "on" : "off";
}
const char* YesNo(HAL_BOOL value) {
  return value != 0 ? "yes" : "no";
}

// The readings several commands show, each under one field name.
Record& AddBrightness(Record& record, const HalLibrary& hal, std::string_view label) {
  int32_t percent = Call<int32_t()>(hal, "HAL_GetBrightness");
  std::string text = std::to_string(percent);
  // The label also decides the percent sign: at 80, "brightness: " gives "brightness: 80%" and an
  // empty label gives a bare "80". The field holds the number 80 either way.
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
  // The prefix goes before each of the three lines, so info shows "usb status: 3" where the usb
  // command shows "status: 3". The field names stay the same in both.
  std::string p(prefix);
  return record.Add("usb_status", status, p + "status: " + std::to_string(status))
      .Add("usb_cable_pc", cable != 0, p + "cable to pc: " + YesNo(cable))
      .Add("usb_function_mode", mode != 0, p + "function mode: " + YesNo(mode));
}

Record& AddFreeMemory(Record& record, const HalLibrary& hal, std::string_view label) {
  uint32_t kib = Call<uint32_t()>(hal, "HAL_FreeMemory");
  return record.Add("free_memory_kib", kib, std::string(label) + std::to_string(kib) + " KiB");
}

// A change made through an export: false, with the reason on standard error, when the device
// refused it (`accepted` false) or its state file did not take it.
bool Changed(bool accepted, std::string_view refusal) {
  if (!accepted) {
    Failed(refusal);
    return false;
  }
  // A change the device accepted still counts as failed when the state file could not be read or
  // written. DeviceStateShared prints its own reason, and the early return above keeps a refusal
  // from being reported twice.
  return DeviceStateShared();
}

int Show(const Output& out, const Record& record) {
  out.Print(record);
  return kExitOk;
}

CommandRun Info(CommandLine&) {
  return OnDevice([](const HalLibrary& hal, const Output& out) {
    char cid[33];
    bool hasCard = hal.Get<HAL_BOOL(char*)>("HAL_GetSDCID")(cid) != 0;
    std::string version = Version(hal);
    Record record;
    record.Add("version", version, "version: " + version);
    record.Add("platform", device::PlatformName(), "platform: " + device::HardwareDescription());
    AddBrightness(record, hal, "brightness: ");
    AddVideoPower(record, hal, "video power: ");
    AddUsb(record, hal, "usb ");
    AddFreeMemory(record, hal, "free memory: ");
    record.Add("sd_cid", hasCard ? Json(cid) : Json(nullptr),
               std::string("sd cid: ") + (hasCard ? cid : "none"));
    std::optional<std::string> os = OsVersion(hal);
    record.Add("os_version", os ? Json(*os) : Json(nullptr), "os version: " + os.value_or("none"));
    return Show(out, record);
  });
}

CommandRun Brightness(CommandLine& line) {
  auto percent = std::make_shared<std::optional<int32_t>>();
  line.app().add_option("PERCENT", *percent, "the brightness to set")->transform(IntegerIn(0, 100));
  return OnDevice([percent](const HalLibrary& hal, const Output& out) {
    if (*percent && !Changed(hal.Get<int32_t(int32_t)>("HAL_SetBrightness")(**percent) != 0,
                             "the device did not set the brightness")) {
      return kExitDeviceFailure;
    }
    Record record;
    return Show(out, AddBrightness(record, hal, ""));
  });
}

CommandRun Backlight(CommandLine& line) {
  auto state = std::make_shared<std::string>();
  line.OneOf(line.app().add_option("STATE", *state, "the backlight's state")->required(),
             {"on", "off"});
  return OnDevice([state](const HalLibrary& hal, const Output& out) {
    // The export answers with the previous state, not with success.
    hal.Get<HAL_BOOL(HAL_BOOL)>("HAL_SetBacklight")(*state == "on" ? 1 : 0);
    // With no success value to test, a state file failure is the one thing that can be reported
    // here, so this calls DeviceStateShared without going through Changed.
    if (!DeviceStateShared()) return kExitDeviceFailure;
    Record record;
    return Show(out, AddBrightness(record, hal, "brightness: "));
  });
}

CommandRun Display(CommandLine& line) {
  auto action = std::make_shared<std::string>("status");
  line.OneOf(line.app().add_option("ACTION", *action, "switch the display, or read it (status)"),
             {"on", "off", "status"});
  return OnDevice([action](const HalLibrary& hal, const Output& out) {
    if (*action != "status") {
      bool on = *action == "on";
      Call<void()>(hal, on ? "HAL_Video_PowerOn" : "HAL_Video_PowerOff");
      if (!DeviceStateShared()) return kExitDeviceFailure;
      // The exports give no result: the reading tells whether the driver switched anything.
      if ((Call<HAL_BOOL()>(hal, "HAL_Get_Video_Power") != 0) != on) {
        return Failed("the display did not switch " + *action +
                      " (its driver has no power control, or refused)");
      }
    }
    Record record;
    return Show(out, AddVideoPower(record, hal, ""));
  });
}

CommandRun Usb(CommandLine& line) {
  auto word = std::make_shared<std::string>();
  auto mode = std::make_shared<std::optional<int32_t>>();
  CLI::Option* modeWord = line.OneOf(
      line.app().add_option("mode", *word, "set and enable the function mode N first"), {"mode"});
  CLI::Option* number =
      line.app().add_option("N", *mode, "the function mode")->transform(IntegerIn(0, 255));
  modeWord->needs(number);
  // The word is kept alive with the run, as CLI11 stores into it.
  return OnDevice([word, mode](const HalLibrary& hal, const Output& out) {
    if (*mode &&
        !Changed(hal.Get<int32_t(uint8_t)>("HAL_SetUSBMode")(static_cast<uint8_t>(**mode)) != 0,
                 "the device did not enable the USB function")) {
      return kExitDeviceFailure;
    }
    Record record;
    return Show(out, AddUsb(record, hal, ""));
  });
}

CommandRun Suspend(CommandLine&) {
  return OnDevice([](const HalLibrary& hal, const Output& out) {
    if (!Changed(Call<HAL_BOOL()>(hal, "HAL_PowerShutdown") != 0,
                 "the system refused to suspend")) {
      return kExitDeviceFailure;
    }
    // This is reached only after the export has returned nonzero and the state file check has
    // passed.
    return Show(out, Record().Add("suspended", true, "suspended and resumed"));
  });
}

CommandRun Memory(CommandLine&) {
  return OnDevice([](const HalLibrary& hal, const Output& out) {
    Record record;
    return Show(out, AddFreeMemory(record, hal, ""));
  });
}

CommandRun SdCid(CommandLine&) {
  return OnDevice([](const HalLibrary& hal, const Output& out) {
    char cid[33];
    // A missing card is a failure of this command, whereas info shows "none" for it and carries
    // on.
    if (hal.Get<HAL_BOOL(char*)>("HAL_GetSDCID")(cid) == 0) {
      return Failed("no SD card CID (no card, or it cannot be read)");
    }
    return Show(out, Record().Add("sd_cid", cid, cid));
  });
}

}  // namespace

// The last member of each entry is the function that declares the command's arguments on its
// CommandLine and returns the run for later. An argument's words belong in that function, and the
// usage text beside it has to be kept in step by hand.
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
