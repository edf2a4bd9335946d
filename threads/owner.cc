// The process's owner value, stored from and checked against the core-services stand-in's owner
// service (kind 8).
#include "threads/owner.h"

#include "platform/ce/threads.h"

namespace {
constexpr uint32_t kOwnerKind = 8;
}

uint32_t g_ownerValue = 0;

void StoreOwnerValue(uint32_t a, uint32_t b, uint32_t c) {
  g_ownerValue = ce::ProcessOwnerValue(kOwnerKind, a, b, c);
}

bool IsOwnerValue(uint32_t a, uint32_t b, uint32_t c) {
  return ce::ProcessOwnerValue(kOwnerKind, a, b, c) == g_ownerValue;
}
