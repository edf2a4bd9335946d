/* The device maker's platform library as the HAL calls it: backlight level, USB device control
   and the SD card's CID register. The library is linked by name, as on the device. */
#ifndef VORELHAL_NAV61CSAPI_H
#define VORELHAL_NAV61CSAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NAV61CSAPI_EXPORT __attribute__((visibility("default")))

/* Size of the record GetSDCID fills; bytes 24..39 hold the CID, least significant byte first. */
#define NAV61CSAPI_SDCID_RECORD_SIZE 40
#define NAV61CSAPI_SDCID_OFFSET 24

/* The highest backlight level; the lowest is 0. */
#define NAV61CSAPI_BACKLIGHT_MAX_LEVEL 9

/* Non-zero when the device layer was opened. */
NAV61CSAPI_EXPORT int32_t usbOpenDevice(void);
NAV61CSAPI_EXPORT int32_t usbCloseDevice(void);
/* The current backlight level 0..9. */
NAV61CSAPI_EXPORT int32_t blGetLevel(void);
/* Non-zero when the level (0..9) was set. */
NAV61CSAPI_EXPORT int32_t blSetLevel(uint32_t level);
/* Non-zero when the 40-byte record was filled. */
NAV61CSAPI_EXPORT int32_t GetSDCID(uint8_t* record);
/* Status word; the bit with value 2 is set while a cable to a PC is attached. */
NAV61CSAPI_EXPORT int32_t usbGetStatus(void);
/* Non-zero while a USB function mode is active. */
NAV61CSAPI_EXPORT int32_t usbGetFunctionMode(void);
NAV61CSAPI_EXPORT int32_t usbSetFunctionMode(uint32_t mode);
/* Enables the function mode set last; non-zero on success. */
NAV61CSAPI_EXPORT int32_t usbEnableFunction(void);

#ifdef __cplusplus
}
#endif

#endif
