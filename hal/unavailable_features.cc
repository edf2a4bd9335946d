// Features this device does not have. Each export answers with the fixed result the application
// tests to learn that, ignores its arguments and never writes through them.
#include "hal/vorelhal.h"

extern "C" {

HAL_BOOL HAL_GetAutoBrightness(void) {
  return 0;
}
// The value is dropped, so the getter above still answers 0 after any call here.
void HAL_SetAutoBrightness(intptr_t) {}
int32_t HAL_GetBacklightTimeout(void) {
  return 0;
}
void HAL_SetBacklightTimeout(intptr_t) {}
// Answers -1 rather than 0, which keeps the reply distinct from a volume of zero.
int32_t HAL_GetVolume(void) {
  return -1;
}
void HAL_SetVolume(intptr_t) {}
void HAL_BuzzerSound(intptr_t, intptr_t, intptr_t, intptr_t) {}
HAL_BOOL HAL_SleepNotifyRegister(intptr_t, intptr_t, intptr_t) {
  return 0;
}
HAL_BOOL HAL_SleepNotifyRespond(intptr_t, intptr_t, intptr_t) {
  return 0;
}
// Returns to the caller at once, with no sleep begun.
HAL_BOOL HAL_SetSysSleep(void) {
  return 0;
}
// The caller's variable keeps whatever it held, so the result must be tested before that variable
// is used. The same goes for the other getters that take an argument and return 0.
HAL_BOOL HAL_GetPressure(intptr_t) {
  return 0;
}
HAL_BOOL HAL_GetInternalTemperature(intptr_t) {
  return 0;
}
HAL_BOOL HAL_GetExternalTemperature(intptr_t) {
  return 0;
}
HAL_BOOL HAL_GetBatteryTemperature(intptr_t) {
  return 0;
}
// Takes its answer from the external temperature export, so a change to that one's result changes
// this one too.
HAL_BOOL HAL_GetTemperature(intptr_t where) {
  return HAL_GetExternalTemperature(where);
}
HAL_BOOL HAL_GetBatteryType(intptr_t) {
  return 0;
}
HAL_BOOL HAL_SetBatteryPack(intptr_t) {
  return 0;
}
int32_t HAL_GetBatteryStatus(void) {
  return -1;
}
int32_t HAL_GetBatteryLevel(void) {
  return -1;
}
HAL_BOOL HAL_GetCompass(intptr_t) {
  return 0;
}
// No calibration state is kept, so the stop call gives 0 whether or not a start came before it.
HAL_BOOL HAL_CompassStartCalibration(void) {
  return 0;
}
HAL_BOOL HAL_CompassStopCalibration(void) {
  return 0;
}
HAL_BOOL HAL_GetAccelerations(intptr_t, intptr_t, intptr_t) {
  return 0;
}
int32_t HAL_GetLightLevel(void) {
  return -1;
}
HAL_BOOL HAL_CheckGPSType(intptr_t, intptr_t) {
  return 0;
}
HAL_BOOL HAL_GetStaticNavigation(intptr_t) {
  return 0;
}
HAL_BOOL HAL_SetStaticNavigation(intptr_t, intptr_t, intptr_t) {
  return 0;
}
// Signals absence with -1, unlike the HAL_BOOL exports around it, where 0 does so.
int32_t HAL_GetRadarProximity(intptr_t) {
  return -1;
}
HAL_BOOL HAL_PowerReboot(void) {
  return 0;
}
HAL_BOOL HAL_ConnectWirelessClient(intptr_t) {
  return 0;
}
HAL_BOOL HAL_DisconnectWirelessClient(intptr_t) {
  return 0;
}
HAL_BOOL HAL_SetWheel(intptr_t) {
  return 0;
}
HAL_BOOL HAL_GetHRM(intptr_t) {
  return 0;
}
HAL_BOOL HAL_GetCadence(intptr_t) {
  return 0;
}
HAL_BOOL HAL_GetSpeed(intptr_t) {
  return 0;
}
HAL_BOOL HAL_UpdateFW(void) {
  return 0;
}

}  // extern "C"
