// Real memory figures from the kernel, clamped to what 32-bit fields can hold, as the device's
// memory status record has no wider fields.
#include "platform/ce/memory.h"

#include <algorithm>

#include "platform/device/device.h"
#include "platform/host/host_facts.h"

namespace ce {
namespace {

DWORD Clamp32(uint64_t value) {
  return static_cast<DWORD>(std::min<uint64_t>(value, 0xFFFFFFFFu));
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  sim::BeginCall("GlobalMemoryStatus", "");
  if (status == nullptr) return;
  HostMemory host = HostMemoryStatus();
  auto given =
      sim::WithDevice([](const sim::DeviceState& device) { return device.memoryAvailVirtual; });
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwTotalPhys = Clamp32(host.total);
  status->dwAvailPhys = Clamp32(host.available);
  status->dwMemoryLoad =
      host.total == 0 ? 0 : static_cast<DWORD>(100 - host.available * 100 / host.total);
  status->dwTotalPageFile = 0;
  status->dwAvailPageFile = 0;
  status->dwTotalVirtual = Clamp32(host.total);
  status->dwAvailVirtual = given.source == sim::HostBacked<uint32_t>::Source::kGiven
                               ? given.value
                               : Clamp32(host.available);
}

}  // namespace ce
