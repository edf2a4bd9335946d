// The start-up runs as the library's load-time constructor. Its teardowns go to the runtime's
// exit list of this library, which runs at dlclose (or at process exit for a program linked with
// the objects), last registered first. No step may throw out of the loader, so each is guarded.
#include "runtime/startup.h"

#include <cstdlib>
#include <new>

#include "codepage/code_page_table.h"

#include "serial/virtual_input.h"
#include "threads/owner.h"

namespace {

constexpr uint32_t kSerialErrorStartCode = 99;
bool g_startupSucceeded = false;

// The registry goes last, once nothing of the library can look records up any more: a library
// that is unloaded for real would otherwise lose it on every load. Lookups after this find no
// record, as with a registry that could not be allocated.
void TearDownCodePages() {
  delete g_codePages;
  g_codePages = nullptr;
}

void TearDownSerialError() { g_serialError.Destroy(); }

// The text is released under its lock, which is still there: it goes only after the text.
void TearDownVirtualInputText() {
  TLockGuard guard(&g_virtualInputLock.Get());
  g_virtualInputText.Destroy();
}

void TearDownVirtualInputLock() {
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
    std::atexit(TearDownCodePages);
  });
  all &= Step([] {
    g_virtualInputLock.Build().Initialize();
    std::atexit(TearDownVirtualInputLock);
  });
  all &= Step([] {
    g_virtualInputText.Build();
    std::atexit(TearDownVirtualInputText);
  });
  all &= Step([] {
    g_serialError.Build(kSerialErrorStartCode);
    std::atexit(TearDownSerialError);
  });
  all &= Step([] { StoreOwnerValue(0, 0, 0); });
  g_startupSucceeded = all;
}

}  // namespace

bool StartupSucceeded() { return g_startupSucceeded; }
