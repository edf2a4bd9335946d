// The library's catch-all: runs a piece of work and absorbs any exception it throws (reports,
// channel errors, anything), but never the runtime's thread-exit unwinding, which must go on
// for the thread to end.
#pragma once

// Runs run(context); true when it returned, false when it threw and the exception was absorbed.
bool RunAbsorbingExceptions(void (*run)(void* context), void* context);
