// The fatal report: internal consistency failures of the support library end here, as one line
// "QKDerr:code-text-a,b,c,d" thrown as a character pointer (caught by handlers for char*,
// const char*, void* and const void*). The text belongs to the exception: it stays valid as long
// as any handler (or exception_ptr) holds the exception, whatever else is reported meanwhile.
#pragma once

#include <cstdint>

// The size a container reports for one slot of its slot array: the device's pointer size, so the
// report reads the same on any host.
inline constexpr int32_t kReportedSlotSize = 4;

[[noreturn]] void FatalReport(int32_t code, const char* text, int32_t a, int32_t b, int32_t c,
                              int32_t d);

// Returns when `pointer` is not null; otherwise reports code 15 with the element size (the
// device's size: kReportedSlotSize for a slot) and the count.
void CheckAllocation(const void* pointer, int32_t elementSize, int32_t count);
