// The simulated device as the hardware interface: every answer read from or stored into the device
// state, through the one access of the device (its lock and, when shared, its state file).
#pragma once

#include <memory>

#include "platform/hardware.h"

namespace sim {

std::shared_ptr<hw::Hardware> MakeSimulatedHardware();

}  // namespace sim
