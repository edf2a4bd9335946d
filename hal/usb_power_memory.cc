// USB status and function mode through the platform library; suspend and free memory through the
// core services.
#include "hal/vorelhal.h"
#include "platform/ce/memory.h"
#include "platform/ce/power.h"
#include "platform/nav61csapi/nav61csapi.h"

namespace {
constexpr int32_t kCableToPc = 2;
}

extern "C" {

int32_t HAL_GetUSBStatus(void) {
  return usbGetStatus();
}

HAL_BOOL HAL_GetUSBCablePC(void) {
  return (usbGetStatus() & kCableToPc) != 0 ? 1 : 0;
}

HAL_BOOL HAL_GetUSBMode(void) {
  return usbGetFunctionMode() != 0 ? 1 : 0;
}

int32_t HAL_SetUSBMode(uint8_t mode) {
  usbSetFunctionMode(mode);
  return usbEnableFunction();
}

void HAL_DisableUSBFunction(void) {}

HAL_BOOL HAL_PowerShutdown(void) {
  return ce::SetSystemPowerState(nullptr, ce::kPowerStateSuspend, ce::kPowerForce) != 0 ? 1 : 0;
}

uint32_t HAL_FreeMemory(void) {
  ce::MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  ce::GlobalMemoryStatus(&status);
  return status.dwAvailVirtual / 1024;
}

}  // extern "C"
