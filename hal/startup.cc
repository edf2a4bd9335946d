// The start-up runs as the library's load-time constructor. Its teardowns go to the runtime's
// exit list of this library, named by the library's own handle, which runs at dlclose (or at
// process exit for a program linked with the objects), last registered first. No step may throw
// out of the loader, so each is guarded.
#include "hal/startup.h"

#include <cxxabi.h>

#include <new>

#include "codepage/code_page_table.h"
#include "serial/virtual_input.h"
#include "threads/owner.h"

// The handle that names this library (or the program linked with the objects) to the runtime's
// exit lists; the C runtime's start files define it in every linked object.
extern "C" void* __dso_handle;

namespace {

constexpr uint32_t kSerialErrorStartCode = 99;
bool g_startupSucceeded = false;

// Puts a teardown on this library's own exit list, which dlclose runs. std::atexit would do the
// same in a plain build, but a runtime that intercepts it (ThreadSanitizer's) files it under
// the process, which then calls into the unloaded library at exit.
void AtUnload(void (*tearDown)(void*)) {
  abi::__cxa_atexit(tearDown, nullptr, &__dso_handle);
}

// The registry goes last, once nothing of the library can look records up any more: a library
// that is unloaded for real would otherwise lose it on every load. Lookups after this find no
// record, as with a registry that could not be allocated.
void TearDownCodePages(void*) {
  delete g_codePages;
  g_codePages = nullptr;
}

void TearDownSerialError(void*) {
  g_serialError.Destroy();
}

// The text is released under its lock, which is still there: it goes only after the text.
void TearDownVirtualInputText(void*) {
  TLockGuard guard(&g_virtualInputLock.Get());
  g_virtualInputText.Destroy();
}

void TearDownVirtualInputLock(void*) {
  g_virtualInputLock.Get().Delete();
  g_virtualInputLock.Destroy();
}

template <class Build>
bool Step(Build build) noexcept {
  try {
    build();
    return true;
  } catch (...) {
    return false;
  }
}

__attribute__((constructor)) void BuildStaticObjects() {
  bool all = true;
  // When the registry cannot be allocated it stays null, and lookups find no record.
  all &= Step([] {
    g_codePages = new (std::nothrow) TCodePageTable();
    AtUnload(TearDownCodePages);
  });
  all &= Step([] {
    g_virtualInputLock.Build().Initialize();
    AtUnload(TearDownVirtualInputLock);
  });
  all &= Step([] {
    g_virtualInputText.Build();
    AtUnload(TearDownVirtualInputText);
  });
  all &= Step([] {
    g_serialError.Build(kSerialErrorStartCode);
    AtUnload(TearDownSerialError);
  });
  all &= Step([] { StoreOwnerValue(0, 0, 0); });
  g_startupSucceeded = all;
}

}  // namespace

bool StartupSucceeded() {
  return g_startupSucceeded;
}
