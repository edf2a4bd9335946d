/* An application's first contact with the library: dlopen it by path, resolve every export by its
   undecorated name, call each fixed-result export and check its result, and check that no export
   wrote through the pointers it was given. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "hal/vorelhal.h"

/* Drives the checks from two tables: one of names that are only looked up, and one that also gives
   argument count, result kind and expected value for calls through matching function types.
   Resolve, Expect and main add every miss or mismatch to one shared count and carry on, so a
   single run reports them all, and the count decides the exit status. The library handle has to be
   set before the first Resolve, and the symbols found are used only until dlclose. */
static void* g_library;
static int g_failures;

/* Counts a miss and still returns null, so a caller must test the result before calling or reading
   through it. */
static void* Resolve(const char* name) {
  void* symbol = dlsym(g_library, name);
  if (symbol == NULL) {
    printf("missing export %s\n", name);
    ++g_failures;
  }
  return symbol;
}

static void Expect(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++g_failures;
  }
}

/* Sentinel targets for pointer arguments: any write shows. */
static int64_t g_targets[4] = {0x1111111111111111, 0x2222222222222222, 0x3333333333333333,
                               0x4444444444444444};
/* The address travels as a pointer-wide integer, so the same function types serve exports that
   take pointers and exports that take plain numbers. */
#define ARG(i) ((intptr_t)&g_targets[i])

static void ExpectTargetsUntouched(const char* name) {
  /* Nothing restores the sentinels, so one stray write also fails the checks of exports called
     later. The first name reported is the one to look at. */
  Expect(g_targets[0] == 0x1111111111111111 && g_targets[1] == 0x2222222222222222 &&
             g_targets[2] == 0x3333333333333333 && g_targets[3] == 0x4444444444444444,
         name);
}

typedef HAL_BOOL (*Bool0)(void);
typedef HAL_BOOL (*Bool1)(intptr_t);
typedef HAL_BOOL (*Bool2)(intptr_t, intptr_t);
typedef HAL_BOOL (*Bool3)(intptr_t, intptr_t, intptr_t);
typedef int32_t (*Int0)(void);
typedef int32_t (*Int1)(intptr_t);
typedef void (*Void1)(intptr_t);
typedef void (*Void4)(intptr_t, intptr_t, intptr_t, intptr_t);

struct Fixed {
  const char* name;
  /* Together with kind this selects the cast in CallFixed: 0 to 3 for a boolean, 0 or 1 for an
     integer, 1 or 4 for no result. A row of another shape needs its own function type and branch
     there. */
  int arguments;
  int kind; /* 0 boolean, 1 integer, 2 no result */
  int32_t expected;
};

static const struct Fixed kFixed[] = {
    {"HAL_GetAutoBrightness", 0, 0, 0},
    {"HAL_SetAutoBrightness", 1, 2, 0},
    {"HAL_GetBacklightTimeout", 0, 1, 0},
    {"HAL_SetBacklightTimeout", 1, 2, 0},
    {"HAL_GetVolume", 0, 1, -1},
    {"HAL_SetVolume", 1, 2, 0},
    {"HAL_BuzzerSound", 4, 2, 0},
    {"HAL_SleepNotifyRegister", 3, 0, 0},
    {"HAL_SleepNotifyRespond", 3, 0, 0},
    {"HAL_SetSysSleep", 0, 0, 0},
    {"HAL_GetPressure", 1, 0, 0},
    {"HAL_GetInternalTemperature", 1, 0, 0},
    {"HAL_GetExternalTemperature", 1, 0, 0},
    {"HAL_GetBatteryTemperature", 1, 0, 0},
    {"HAL_GetTemperature", 1, 0, 0},
    {"HAL_GetBatteryType", 1, 0, 0},
    {"HAL_SetBatteryPack", 1, 0, 0},
    {"HAL_GetBatteryStatus", 0, 1, -1},
    {"HAL_GetBatteryLevel", 0, 1, -1},
    {"HAL_GetCompass", 1, 0, 0},
    {"HAL_CompassStartCalibration", 0, 0, 0},
    {"HAL_CompassStopCalibration", 0, 0, 0},
    {"HAL_GetAccelerations", 3, 0, 0},
    {"HAL_GetLightLevel", 0, 1, -1},
    {"HAL_CheckGPSType", 2, 0, 0},
    {"HAL_GetStaticNavigation", 1, 0, 0},
    {"HAL_SetStaticNavigation", 3, 0, 0},
    {"HAL_GetRadarProximity", 1, 1, -1},
    {"HAL_PowerReboot", 0, 0, 0},
    {"HAL_ConnectWirelessClient", 1, 0, 0},
    {"HAL_DisconnectWirelessClient", 1, 0, 0},
    {"HAL_SetWheel", 1, 0, 0},
    {"HAL_GetHRM", 1, 0, 0},
    {"HAL_GetCadence", 1, 0, 0},
    {"HAL_GetSpeed", 1, 0, 0},
    {"HAL_UpdateFW", 0, 0, 0},
};

/* Exports with device work: resolved only, called by the library's own tests. */
static const char* const kWorking[] = {
    "HAL_INIT",          "HAL_CLOSE",          "HAL_VorelHAL_Version",   "fnVorelHAL",
    "HAL_GetBrightness", "HAL_SetBrightness",  "HAL_SetBacklight",       "HAL_Get_Video_Power",
    "HAL_Video_PowerOn", "HAL_Video_PowerOff", "HAL_Video_PowerOnIfOff", "HAL_GetUSBStatus",
    "HAL_GetUSBCablePC", "HAL_GetUSBMode",     "HAL_SetUSBMode",         "HAL_DisableUSBFunction",
    "HAL_PowerShutdown", "HAL_FreeMemory",     "HAL_GetSDCID",           "HAL_GetOSVersion",
};

static int32_t CallFixed(const struct Fixed* f, void* symbol) {
  if (f->kind == 2) {
    if (f->arguments == 1) ((Void1)symbol)(ARG(0));
    if (f->arguments == 4) ((Void4)symbol)(ARG(0), ARG(1), ARG(2), ARG(3));
    /* A placeholder for exports without a result; main skips the comparison for kind 2. */
    return 0;
  }
  if (f->kind == 1) return f->arguments == 0 ? ((Int0)symbol)() : ((Int1)symbol)(ARG(0));
  switch (f->arguments) {
    case 0:
      return ((Bool0)symbol)();
    case 1:
      return ((Bool1)symbol)(ARG(0));
    case 2:
      return ((Bool2)symbol)(ARG(0), ARG(1));
    default:
      return ((Bool3)symbol)(ARG(0), ARG(1), ARG(2));
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    printf("usage: hal_consumer LIBRARY\n");
    return 2;
  }
  /* RTLD_NOW binds the library's undefined functions at load, so an unresolved dependency fails
     here with a message and not in the middle of a later call. */
  g_library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (g_library == NULL) {
    printf("cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  for (size_t i = 0; i < sizeof kWorking / sizeof kWorking[0]; ++i) Resolve(kWorking[i]);
  /* This export is data: dlsym yields the variable's address, so the value is read through the
     pointer and not called. */
  int32_t* variable = (int32_t*)Resolve("nVorelHAL");
  if (variable != NULL) Expect(*variable == 0, "nVorelHAL reads 0");
  /* Looked up again because the loop above keeps no pointers. If the export is missing, it
     therefore counts as two failures. */
  Int0 answer = (Int0)Resolve("fnVorelHAL");
  if (answer != NULL) Expect(answer() == 42, "fnVorelHAL returns 42");

  for (size_t i = 0; i < sizeof kFixed / sizeof kFixed[0]; ++i) {
    const struct Fixed* f = &kFixed[i];
    void* symbol = Resolve(f->name);
    /* Resolve has already counted the miss; going on would call through null. */
    if (symbol == NULL) continue;
    int32_t result = CallFixed(f, symbol);
    if (f->kind != 2 && result != f->expected) {
      printf("FAILED: %s returned %d, expected %d\n", f->name, result, f->expected);
      ++g_failures;
    }
    ExpectTargetsUntouched(f->name);
  }
  dlclose(g_library);
  printf("%d failed\n", g_failures);
  /* Reduced to 0 or 1 because an exit status keeps only the low eight bits: 256 failures returned
     directly would read as success. */
  return g_failures == 0 ? 0 : 1;
}
