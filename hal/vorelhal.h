/* VorelHAL: the device HAL an application loads by name (libVorelHAL.so) and calls through these
   undecorated exports. Booleans are one byte (1 true, 0 false), integers 32 bits, as on the
   device; an ignored argument of a fixed-result export is one machine word. Text results are
   NUL-terminated 8-bit strings in buffers the caller supplies (sizes below). */
#ifndef VORELHAL_H
#define VORELHAL_H

#include <stdint.h>

#define VORELHAL_API __attribute__((visibility("default")))

#ifdef __cplusplus
class DString;
extern "C" {
#else
typedef struct DString DString;
#endif

typedef uint8_t HAL_BOOL;

/* ---- Lifecycle and identity ---- */
/* Opens the platform's device layer once; true when it is open (a failed open is retried by the
   next call). */
VORELHAL_API HAL_BOOL HAL_INIT(void);
/* Closes the device layer; the platform's result unchanged. */
VORELHAL_API int32_t HAL_CLOSE(void);
/* Appends the version text ZUVEK_9 to the caller's string, whose layout and heap are the
   library's (see DString); returns the same string. */
#ifdef __cplusplus
VORELHAL_API DString& HAL_VorelHAL_Version(DString& text);
#else
VORELHAL_API DString* HAL_VorelHAL_Version(DString* text);
#endif
/* Returns 42. */
VORELHAL_API int32_t fnVorelHAL(void);
/* An exported integer, 0, which nothing reads or writes. */
VORELHAL_API extern int32_t nVorelHAL;

/* ---- Display ---- */
/* Brightness in percent, 1..100, from the backlight level 0..9. */
VORELHAL_API int32_t HAL_GetBrightness(void);
/* Sets the level for a percentage (clamped to 0..100); the platform's result unchanged. */
VORELHAL_API int32_t HAL_SetBrightness(int32_t percent);
/* Off saves the brightness and darkens the backlight; on restores the saved brightness. True. */
VORELHAL_API HAL_BOOL HAL_SetBacklight(HAL_BOOL on);
/* True when the display is powered (on or standby). */
VORELHAL_API HAL_BOOL HAL_Get_Video_Power(void);
VORELHAL_API void HAL_Video_PowerOn(void);
VORELHAL_API void HAL_Video_PowerOff(void);
/* True when it had to switch the display on. */
VORELHAL_API HAL_BOOL HAL_Video_PowerOnIfOff(void);

/* ---- USB, power and memory ---- */
/* The USB controller's status word; the bit with value 2 means a cable to a PC. */
VORELHAL_API int32_t HAL_GetUSBStatus(void);
VORELHAL_API HAL_BOOL HAL_GetUSBCablePC(void);
/* True while a USB function mode is active. */
VORELHAL_API HAL_BOOL HAL_GetUSBMode(void);
/* Sets the function mode and enables it; the result of enabling. */
VORELHAL_API int32_t HAL_SetUSBMode(uint8_t mode);
VORELHAL_API void HAL_DisableUSBFunction(void);
/* Asks the device to suspend; true when the suspend was granted. It returns before the sleep, not
   on resume: the simulated device only counts the request, and on Linux the login manager answers
   once it has queued the sleep (false when it refuses or has not answered within 5 s). */
VORELHAL_API HAL_BOOL HAL_PowerShutdown(void);
/* Free virtual memory of the process in KiB. */
VORELHAL_API uint32_t HAL_FreeMemory(void);

/* ---- Device identity ---- */
/* The SD card's CID as 32 upper-case hexadecimal digits, most significant byte first, with its
   CRC-7 and end bit; the buffer needs 33 bytes. False and the empty text without a card; false for
   a null buffer. */
VORELHAL_API HAL_BOOL HAL_GetSDCID(char* out);
/* The machine identity code: the hardware identifier enciphered under a fresh session key, itself
   enciphered under the library key, as base-32 groups; a new text on every call. The buffer needs
   57 bytes (56 characters for the device's 16-byte identifier). False and the empty text when the
   kernel gives no identifier of more than 4 bytes, the library key setting is unusable or the
   system's random source fails. */
VORELHAL_API HAL_BOOL HAL_GetMachineID(char* out);
/* The operating system's version text in UTF-8 (registry value HKLM\Ident\Desc). False, and the
   buffer untouched, when the value cannot be read; false for a null buffer. Pass a buffer of 128
   bytes: at most 127 bytes of text (whole characters) and the NUL are written. */
VORELHAL_API HAL_BOOL HAL_GetOSVersion(char* out);

/* ---- Features this device does not have: fixed results, arguments ignored ---- */
VORELHAL_API HAL_BOOL HAL_GetAutoBrightness(void);
VORELHAL_API void HAL_SetAutoBrightness(intptr_t);
VORELHAL_API int32_t HAL_GetBacklightTimeout(void);
VORELHAL_API void HAL_SetBacklightTimeout(intptr_t);
VORELHAL_API int32_t HAL_GetVolume(void);
VORELHAL_API void HAL_SetVolume(intptr_t);
VORELHAL_API void HAL_BuzzerSound(intptr_t, intptr_t, intptr_t, intptr_t);
VORELHAL_API HAL_BOOL HAL_SleepNotifyRegister(intptr_t, intptr_t, intptr_t);
VORELHAL_API HAL_BOOL HAL_SleepNotifyRespond(intptr_t, intptr_t, intptr_t);
VORELHAL_API HAL_BOOL HAL_SetSysSleep(void);
VORELHAL_API HAL_BOOL HAL_GetPressure(intptr_t);
VORELHAL_API HAL_BOOL HAL_GetInternalTemperature(intptr_t);
VORELHAL_API HAL_BOOL HAL_GetExternalTemperature(intptr_t);
VORELHAL_API HAL_BOOL HAL_GetBatteryTemperature(intptr_t);
VORELHAL_API HAL_BOOL HAL_GetTemperature(intptr_t);
VORELHAL_API HAL_BOOL HAL_GetBatteryType(intptr_t);
VORELHAL_API HAL_BOOL HAL_SetBatteryPack(intptr_t);
VORELHAL_API int32_t HAL_GetBatteryStatus(void);
VORELHAL_API int32_t HAL_GetBatteryLevel(void);
VORELHAL_API HAL_BOOL HAL_GetCompass(intptr_t);
VORELHAL_API HAL_BOOL HAL_CompassStartCalibration(void);
VORELHAL_API HAL_BOOL HAL_CompassStopCalibration(void);
VORELHAL_API HAL_BOOL HAL_GetAccelerations(intptr_t, intptr_t, intptr_t);
VORELHAL_API int32_t HAL_GetLightLevel(void);
VORELHAL_API HAL_BOOL HAL_CheckGPSType(intptr_t, intptr_t);
VORELHAL_API HAL_BOOL HAL_GetStaticNavigation(intptr_t);
VORELHAL_API HAL_BOOL HAL_SetStaticNavigation(intptr_t, intptr_t, intptr_t);
VORELHAL_API int32_t HAL_GetRadarProximity(intptr_t);
VORELHAL_API HAL_BOOL HAL_PowerReboot(void);
VORELHAL_API HAL_BOOL HAL_ConnectWirelessClient(intptr_t);
VORELHAL_API HAL_BOOL HAL_DisconnectWirelessClient(intptr_t);
VORELHAL_API HAL_BOOL HAL_SetWheel(intptr_t);
VORELHAL_API HAL_BOOL HAL_GetHRM(intptr_t);
VORELHAL_API HAL_BOOL HAL_GetCadence(intptr_t);
VORELHAL_API HAL_BOOL HAL_GetSpeed(intptr_t);
VORELHAL_API HAL_BOOL HAL_UpdateFW(void);

#ifdef __cplusplus
}

/* The exported boilerplate class: no data; construction and copy assignment only. */
class VORELHAL_API CVorelHAL {
 public:
  CVorelHAL();
  CVorelHAL& operator=(const CVorelHAL& other);
};
#endif

#endif
