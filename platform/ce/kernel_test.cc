// Tests of the kernel's hardware identifier request: the host's machine-id and the profile's.
#include "platform/ce/kernel.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ce/last_error.h"
#include "platform/device/control.h"
#include "platform/host/host_facts.h"
#include "testing/test_support.h"

namespace {

using Source = sim::HostBacked<std::vector<uint8_t>>::Source;

class Kernel : public DeviceTest {};

TEST_F(Kernel, TheIdentifierIsTheHostsMachineIdByDefault) {
  std::vector<uint8_t> out(256);
  ce::DWORD returned = 0;
  auto host = ce::HostMachineId();
  ce::BOOL ok = ce::KernelIoControl(ce::kIoctlHalGetUuid, nullptr, 0, out.data(), 256, &returned);
  // The call has to succeed exactly when the host has a readable machine id, so the test also
  // holds on a machine without one.
  ASSERT_EQ(ok != 0, host.has_value());
  if (host) {
    // The id's 32 hexadecimal digits parse to 16 bytes, two digits to a byte.
    EXPECT_EQ(returned, 16u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16), *host);
  }
}

TEST_F(Kernel, TheProfileGivesOrRemovesTheIdentifier) {
  // Five bytes, unlike the host's 16, show that the size reported follows the profile's value.
  sim::Update([](sim::DeviceState& s) { s.kernelUuid = {Source::kGiven, {1, 2, 3, 4, 5}}; });
  std::vector<uint8_t> out(256);
  ce::DWORD returned = 0;
  ASSERT_EQ(ce::KernelIoControl(ce::kIoctlHalGetUuid, nullptr, 0, out.data(), 256, &returned), 1);
  EXPECT_EQ(returned, 5u);
  // A buffer of 4 is one byte short of the identifier, so nothing is copied and the call reports
  // the size needed.
  EXPECT_EQ(ce::KernelIoControl(ce::kIoctlHalGetUuid, nullptr, 0, out.data(), 4, &returned), 0);
  EXPECT_EQ(ce::GetLastError(), ce::kErrorInsufficientBuffer);
  EXPECT_EQ(returned, 5u);
  sim::Update([](sim::DeviceState& s) { s.kernelUuid = {Source::kNone, {}}; });
  EXPECT_EQ(ce::KernelIoControl(ce::kIoctlHalGetUuid, nullptr, 0, out.data(), 256, &returned), 0);
  // A code other than kIoctlHalGetUuid is refused before the profile is consulted, with the same
  // error as a missing identifier.
  EXPECT_EQ(ce::KernelIoControl(0x1234, nullptr, 0, out.data(), 256, &returned), 0);
  EXPECT_EQ(ce::GetLastError(), ce::kErrorNotSupported);
}

}  // namespace
