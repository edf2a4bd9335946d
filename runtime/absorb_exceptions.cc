// The thread-exit unwinding (ExitThread, cancellation) is caught as abi::__forced_unwind and
// thrown on. The runtime gives that unwinding no exception object, which the undefined-behaviour
// sanitizer takes for a reference bound to null; that check is off for this one function.
#include "runtime/absorb_exceptions.h"

#include <cxxabi.h>

__attribute__((no_sanitize("undefined"))) bool RunAbsorbingExceptions(void (*run)(void*),
                                                                      void* context) {
  try {
    run(context);
    return true;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    return false;
  }
}
