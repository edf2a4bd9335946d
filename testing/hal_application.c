/* A small application of the library, as a navigator uses it, for the end-to-end tests of what the
   library does with the process around it: it loads libVorelHAL.so from LIBRARY_DIR (with the two
   libraries beneath it loaded first by path, so that it also runs set-user-ID, where the loader
   ignores $ORIGIN), prints the brightness, sets the level given, and then writes a marker to each
   standard descriptor, so that a file of the library's that took one of them shows the marker.
   With `cycles N` it loads, uses and unloads the library N times instead, and prints how many
   bytes the process grew by a cycle once the first cycles have warmed it up. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "hal/vorelhal.h"

static void* Load(const char* folder, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  void* library = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
  if (library == NULL) fprintf(stderr, "hal_application: %s\n", dlerror());
  return library;
}

static void Mark(int fd, const char* marker) {
  /* A closed descriptor refuses the write, which is what the test wants to see. */
  ssize_t ignored = write(fd, marker, strlen(marker));
  (void)ignored;
}

/* The resident size of the process in bytes. */
static long ResidentBytes(void) {
  long pages = 0;
  long resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == NULL) return -1;
  int read = fscanf(statm, "%ld %ld", &pages, &resident);
  fclose(statm);
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

/* One application's life with the library: load, start, read, close, unload. */
static int Cycle(const char* folder) {
  void* hal = Load(folder, "libVorelHAL.so.1");
  if (hal == NULL) return 0;
  HAL_BOOL (*init)(void) = (HAL_BOOL(*)(void))dlsym(hal, "HAL_INIT");
  int32_t (*getBrightness)(void) = (int32_t(*)(void))dlsym(hal, "HAL_GetBrightness");
  int32_t (*close)(void) = (int32_t(*)(void))dlsym(hal, "HAL_CLOSE");
  int used = init != NULL && getBrightness != NULL && close != NULL;
  if (used) {
    init();
    used = getBrightness() > 0;
    close();
  }
  dlclose(hal);
  return used;
}

static int Cycles(const char* folder, long count) {
  const long warmUp = count / 10;
  long start = 0;
  for (long cycle = 0; cycle < count; ++cycle) {
    if (cycle == warmUp) start = ResidentBytes();
    if (!Cycle(folder)) return 1;
  }
  printf("%ld bytes a cycle\n", (ResidentBytes() - start) / (count - warmUp));
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[2], "cycles") == 0 && atol(argv[3]) > 0) {
    return Cycles(argv[1], atol(argv[3]));
  }
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: hal_application LIBRARY_DIR [LEVEL | cycles N]\n");
    return 2;
  }
  if (Load(argv[1], "libvorelce.so.1") == NULL || Load(argv[1], "libnav61csapi.so.1") == NULL) {
    return 3;
  }
  void* hal = Load(argv[1], "libVorelHAL.so.1");
  if (hal == NULL) return 3;
  int32_t (*getBrightness)(void) = (int32_t(*)(void))dlsym(hal, "HAL_GetBrightness");
  int32_t (*setBrightness)(int32_t) = (int32_t(*)(int32_t))dlsym(hal, "HAL_SetBrightness");
  if (getBrightness == NULL || setBrightness == NULL) return 3;
  int failed = 0;
  printf("brightness %d\n", getBrightness());
  if (argc == 3) {
    int32_t result = setBrightness((int32_t)atoi(argv[2]));
    printf("set %s: %d\n", argv[2], result);
    failed = result == 0;
  }
  fflush(stdout);
  Mark(STDIN_FILENO, "application input\n");
  Mark(STDOUT_FILENO, "application output\n");
  Mark(STDERR_FILENO, "application error\n");
  return failed;
}
