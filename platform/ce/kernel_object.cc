// One table of open handles behind one lock. Handle values count up from a base and are never
// reused within the process.
#include "platform/ce/kernel_object.h"

#include <map>
#include <mutex>

#include "platform/ce/last_error.h"
#include "platform/device/device.h"

namespace ce {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // The first object registered gets 0x10000 and the next 0x10004, so a null handle never matches
  // an entry.
  uintptr_t next = 0x10000;
};

HandleTable& Table() {
  // Never destroyed: handles may be closed from other libraries' exit-time teardown.
  static auto* table = new HandleTable;
  return *table;
}

uintptr_t ValueOf(HANDLE handle) {
  return reinterpret_cast<uintptr_t>(handle);
}

}  // namespace

DWORD KernelObject::Wait(DWORD) {
  SetLastError(kErrorInvalidHandle);
  return kWaitFailed;
}

HANDLE RegisterObject(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindObject(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.objects.find(ValueOf(handle));
  // The share is copied while the lock is held, so the object stays alive for the caller even if
  // CloseHandle erases its entry right afterwards.
  return found == table.objects.end() ? nullptr : found->second;
}

size_t OpenHandleCount() {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.objects.size();
}

BOOL CloseHandle(HANDLE handle) {
  if (sim::BeginCall("CloseHandle", sim::HexArg(static_cast<uint32_t>(ValueOf(handle))))) {
    // This return comes before the table is touched, so the handle stays open and can be closed
    // again later.
    SetLastError(kErrorGenFailure);
    return kFalse;
  }
  // Declared outside the locked block so that Closed(), and the destructor if this is the last
  // share, run with the table unlocked. The mutex is not recursive: either one calling FindObject
  // or CloseHandle under the lock would deadlock.
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.objects.find(ValueOf(handle));
    if (found != table.objects.end()) {
      object = std::move(found->second);
      table.objects.erase(found);
    }
  }
  // Null, unknown and already closed handles all end here.
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return kFalse;
  }
  object->Closed();
  return kTrue;
}

}  // namespace ce
