/* A minimal application of the installed library: it opens the device, prints a few readings and
   closes it. It is plain C that also compiles as C++, so the public header is tried in both. */
#include <stdio.h>
#include <vorelhal/vorelhal.h>

int main(void) {
  char cid[33];
  int opened = HAL_INIT();
  printf("init: %s\n", opened ? "ok" : "failed");
  printf("fnVorelHAL: %d\n", (int)fnVorelHAL());
  printf("brightness: %d%%\n", (int)HAL_GetBrightness());
  printf("usb cable to pc: %s\n", HAL_GetUSBCablePC() ? "yes" : "no");
  printf("sd cid: %s\n", HAL_GetSDCID(cid) ? cid : "none");
  HAL_CLOSE();
  return opened ? 0 : 1;
}
