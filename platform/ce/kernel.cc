// The get-UUID request answers with the simulated device's identifier: by default the host's
// machine id, otherwise the profile's bytes, or a failing call when the profile says none.
#include "platform/ce/kernel.h"

#include <cstring>
#include <string>

#include "platform/ce/last_error.h"
#include "platform/device/device.h"
#include "platform/host/host_facts.h"

namespace ce {

BOOL KernelIoControl(DWORD code, const void*, DWORD, void* output, DWORD outputSize,
                     DWORD* bytesReturned) {
  if (sim::BeginCall("KernelIoControl",
                     sim::HexArg(code) + ", out " + std::to_string(outputSize))) {
    SetLastError(kErrorGenFailure);
    return kFalse;
  }
  if (code != kIoctlHalGetUuid) {
    SetLastError(kErrorNotSupported);
    return kFalse;
  }
  using Source = sim::HostBacked<std::vector<uint8_t>>::Source;
  auto uuid = sim::WithDevice([](const sim::DeviceState& device) { return device.kernelUuid; });
  std::optional<std::vector<uint8_t>> identifier;
  if (uuid.source == Source::kGiven) identifier = uuid.value;
  if (uuid.source == Source::kHost) identifier = HostMachineId();
  if (!identifier) {
    SetLastError(kErrorNotSupported);
    return kFalse;
  }
  DWORD size = static_cast<DWORD>(identifier->size());
  if (bytesReturned != nullptr) *bytesReturned = size;
  if (output == nullptr || outputSize < size) {
    SetLastError(kErrorInsufficientBuffer);
    return kFalse;
  }
  // An empty identifier has no data pointer to copy from.
  if (size != 0) std::memcpy(output, identifier->data(), size);
  return kTrue;
}

}  // namespace ce
