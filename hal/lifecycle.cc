// The library's lifecycle pair, its version text and the exported boilerplate; the platform's
// device layer is opened by the first successful initialisation only.
#include "hal/vorelhal.h"
#include "platform/nav61csapi/nav61csapi.h"
#include "strings/dstring.h"

namespace {
// Set once the platform's device layer has been opened.
bool g_initialised = false;
}  // namespace

int32_t nVorelHAL = 0;

extern "C" {

// The flag is set only by a successful open, so an application whose first HAL_INIT failed
// learns of it and can retry, rather than being told the device is ready.
HAL_BOOL HAL_INIT(void) {
  if (g_initialised) return 1;
  if (usbOpenDevice() == 0) return 0;
  g_initialised = true;
  return 1;
}

int32_t HAL_CLOSE(void) {
  return usbCloseDevice();
}

DString& HAL_VorelHAL_Version(DString& text) {
  text.AppendText("ZUVEK");
  text.AppendText("_");
  text.AppendInt(9);
  return text;
}

int32_t fnVorelHAL(void) {
  return 42;
}

}  // extern "C"

CVorelHAL::CVorelHAL() = default;

CVorelHAL& CVorelHAL::operator=(const CVorelHAL&) {
  return *this;
}
