// The fatal report: internal consistency failures of the support library end here, as one line
// "QKDerr:code-text-a,b,c,d" thrown as a character pointer (caught by handlers for char*,
// const char*, void* and const void*). The text stays valid until the next report on the same
// thread.
#pragma once

#include <cstdint>

[[noreturn]] void FatalReport(int32_t code, const char* text, int32_t a, int32_t b, int32_t c,
                              int32_t d);

// Returns when `pointer` is not null; otherwise reports code 15 with the element size and count.
void CheckAllocation(const void* pointer, int32_t elementSize, int32_t count);
