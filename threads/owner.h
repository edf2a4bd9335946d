// The process's owner value: what the core library's owner service (ordinal 2528, first
// argument 8) answers. Start-up stores it; later calls can store a fresh answer or check that
// the service still answers the stored one.
#pragma once

#include <cstdint>

extern uint32_t g_ownerValue;

// Asks the service with the three caller's arguments and stores its answer.
void StoreOwnerValue(uint32_t a, uint32_t b, uint32_t c);
// Asks the service and tells whether its answer equals the stored value.
bool IsOwnerValue(uint32_t a, uint32_t b, uint32_t c);
