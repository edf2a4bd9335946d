// The one sd-bus call of the back-end. libsystemd is opened when a suspend is asked for, not
// linked, so building the library needs no package beyond the compiler and a host without
// libsystemd still runs every other call; only the few sd-bus entry points used are declared.
// A missing library, a bus that cannot be reached and a refusal all fail with their own text.
#include "platform/linux/login_manager.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace linuxhw {
namespace {

// sd-bus's own layouts, as its public header defines them.
struct SdBus;
struct SdBusMessage;
struct SdBusError {
  const char* name;
  const char* message;
  int needsFree;
};

struct SdBusCalls {
  int (*openSystem)(SdBus** bus);
  int (*callMethod)(SdBus* bus, const char* destination, const char* path, const char* interface,
                    const char* member, SdBusError* error, SdBusMessage** reply, const char* types,
                    ...);
  void (*freeError)(SdBusError* error);
  SdBusMessage* (*unrefMessage)(SdBusMessage* message);
  SdBus* (*closeBus)(SdBus* bus);
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  void* symbol = dlsym(library, name);
  std::memcpy(&function, &symbol, sizeof function);
  return symbol != nullptr;
}

// The library and its entry points, opened once and kept for the process.
Result<SdBusCalls> LoadSdBus() {
  static void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Failure{"login manager: libsystemd.so.0 cannot be loaded"};
  SdBusCalls calls{};
  bool all = Resolve(library, "sd_bus_open_system", calls.openSystem) &&
             Resolve(library, "sd_bus_call_method", calls.callMethod) &&
             Resolve(library, "sd_bus_error_free", calls.freeError) &&
             Resolve(library, "sd_bus_message_unref", calls.unrefMessage) &&
             Resolve(library, "sd_bus_flush_close_unref", calls.closeBus);
  if (!all) return Failure{"login manager: libsystemd.so.0 lacks the sd-bus calls"};
  return calls;
}

}  // namespace

Result<bool> SuspendThroughLoginManager() {
  Result<SdBusCalls> sdBus = LoadSdBus();
  if (!sdBus) return Failure{sdBus.error()};
  SdBus* bus = nullptr;
  int opened = sdBus->openSystem(&bus);
  if (opened < 0) {
    return Failure{std::string("system bus: ") + std::strerror(-opened)};
  }
  SdBusError error{nullptr, nullptr, 0};
  SdBusMessage* reply = nullptr;
  int called =
      sdBus->callMethod(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                        "org.freedesktop.login1.Manager", "Suspend", &error, &reply, "b", 0);
  std::string problem;
  if (called < 0) {
    problem = std::string("login manager Suspend: ") +
              (error.message != nullptr ? error.message : std::strerror(-called));
  }
  sdBus->freeError(&error);
  sdBus->unrefMessage(reply);
  sdBus->closeBus(bus);
  if (!problem.empty()) return Failure{problem};
  return true;
}

}  // namespace linuxhw
