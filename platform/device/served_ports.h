// Which of the serial ports shared through the state file a process may open. A server proves its
// mapping live by holding a write lock of its own open file description on one byte, standing for
// the port and its pseudo-terminal, of a lock file beside the state file: the kernel drops the
// lock however the server ends, so a killed server's mapping proves nothing and a terminal that
// later gets the same name is never taken for it. Only files of this process's user or root count,
// so another user cannot steer a port.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/device/device_state.h"
#include "runtime/file_read.h"
#include "runtime/result.h"

namespace sim {

// The lock file of the ports served through the state file at `stateFile`.
std::string ServedPortsLockPath(const std::string& stateFile);

// A server's hold on its port: the lock file's descriptor that carries the lock.
using ServedPortClaim = FileDescriptor;

// Maps COM `number` to the pseudo-terminal `path` in `state`, inside one device access, and locks
// the mapping live. Refused with the reason, and `state` unchanged, when a live server holds the
// port (the reason names its terminal), when the state file or the lock file belongs to another
// user, or when `path` is not a pseudo-terminal's slave. A dead server's mapping gives way.
Result<ServedPortClaim> ClaimServedPort(DeviceState& state, uint32_t number,
                                        const std::string& path);

// The shared mapping of COM `number` this process may open, inside one device access. A mapping
// no server holds any more is removed from `state`, so that the access writes its removal back; one
// in a file of another user is ignored and left. Either is told in one line on standard error.
std::optional<std::string> UsableSharedPort(DeviceState& state, uint32_t number);

// Every shared mapping of `state` this process may open, the same rules applied to each.
std::map<uint32_t, std::string> UsableSharedPorts(DeviceState& state);

}  // namespace sim
