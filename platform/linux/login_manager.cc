// The back-end's sd-bus calls. libsystemd is opened when the login manager is first asked, not
// linked, so building the library needs no package beyond the compiler and a host without
// libsystemd still runs every other call; only the few sd-bus entry points used are declared.
// Each call is sent asynchronously and the bus is driven under one deadline, so that neither a
// stuck login manager nor a stuck bus holds the caller longer than the time-out.
#include "platform/linux/login_manager.h"

#include <dlfcn.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace linuxhw {
namespace {

// How long a call waits for the login manager's answer, from the opening of the bus on.
constexpr std::chrono::seconds kAnswerTimeOut{5};

constexpr const char* kLoginManager = "org.freedesktop.login1";

// sd-bus's own layouts, as its public header defines them.
struct SdBus;
struct SdBusMessage;
struct SdBusSlot;
struct SdBusError {
  const char* name;
  const char* message;
  int needsFree;
};
using SdBusMessageHandler = int (*)(SdBusMessage* message, void* userData, SdBusError* error);

struct SdBusCalls {
  int (*openSystem)(SdBus** bus);
  int (*callMethodAsync)(SdBus* bus, SdBusSlot** slot, const char* destination, const char* path,
                         const char* interface, const char* member, SdBusMessageHandler callback,
                         void* userData, const char* types, ...);
  int (*process)(SdBus* bus, SdBusMessage** message);
  int (*wait)(SdBus* bus, uint64_t timeoutMicroseconds);
  const SdBusError* (*messageError)(SdBusMessage* message);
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
  if (library == nullptr) {
    return Failure{"login manager: libsystemd.so.0 cannot be loaded", ErrorCode::kUnsupported};
  }
  SdBusCalls calls{};
  bool all = Resolve(library, "sd_bus_open_system", calls.openSystem) &&
             Resolve(library, "sd_bus_call_method_async", calls.callMethodAsync) &&
             Resolve(library, "sd_bus_process", calls.process) &&
             Resolve(library, "sd_bus_wait", calls.wait) &&
             Resolve(library, "sd_bus_message_get_error", calls.messageError) &&
             Resolve(library, "sd_bus_close_unref", calls.closeBus);
  if (!all) {
    return Failure{"login manager: libsystemd.so.0 lacks the sd-bus calls",
                   ErrorCode::kUnsupported};
  }
  return calls;
}

// What the reply said, once it came: empty for a method return, the reason for an error.
struct Answer {
  const SdBusCalls* calls;
  bool came = false;
  std::string refusal;
};

int TakeAnswer(SdBusMessage* reply, void* userData, SdBusError* /*error*/) {
  Answer& answer = *static_cast<Answer*>(userData);
  answer.came = true;
  const SdBusError* error = answer.calls->messageError(reply);
  if (error != nullptr && error->name != nullptr) {
    answer.refusal = error->message != nullptr && *error->message != '\0'
                         ? std::string(error->message) + " (" + error->name + ")"
                         : std::string(error->name);
  }
  return 0;
}

// Drives the bus until the answer has come, the bus fails or the deadline passes; the reason of a
// failure, empty once the answer has come.
std::string AwaitAnswer(const SdBusCalls& calls, SdBus* bus, const Answer& answer,
                        std::chrono::steady_clock::time_point deadline) {
  while (!answer.came) {
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      return "no answer within " + std::to_string(kAnswerTimeOut.count()) + " s";
    }
    int processed = calls.process(bus, nullptr);
    if (processed < 0) return std::strerror(-processed);
    if (processed > 0) continue;
    auto waitFor = std::chrono::ceil<std::chrono::microseconds>(left);
    int waited = calls.wait(bus, static_cast<uint64_t>(waitFor.count()));
    if (waited < 0 && waited != -EINTR) return std::strerror(-waited);
  }
  return {};
}

// Calls `member` of `interface` on the login manager's object `path` with the sd-bus signature
// `types` and its arguments, and waits for the answer under the time-out.
template <typename... Arguments>
Result<void> AskLoginManager(const char* path, const char* interface, const char* member,
                             const char* types, Arguments... arguments) {
  auto deadline = std::chrono::steady_clock::now() + kAnswerTimeOut;
  Result<SdBusCalls> sdBus = LoadSdBus();
  if (!sdBus) return sdBus.failure();
  SdBus* bus = nullptr;
  int opened = sdBus->openSystem(&bus);
  if (opened < 0) {
    return Failure{std::string("system bus: ") + std::strerror(-opened), ErrorCode::kSystem,
                   -opened};
  }

  Answer answer{&*sdBus, false, {}};
  // A null slot leaves the pending call to the bus, which drops it unanswered when closed.
  int sent = sdBus->callMethodAsync(bus, nullptr, kLoginManager, path, interface, member,
                                    TakeAnswer, &answer, types, arguments...);
  std::string problem =
      sent < 0 ? std::strerror(-sent) : AwaitAnswer(*sdBus, bus, answer, deadline);
  // Closed without a flush: flushing a bus that has not finished connecting would wait for it
  // past the deadline, and once the answer has come there is nothing left to send.
  sdBus->closeBus(bus);
  if (problem.empty()) problem = answer.refusal;
  if (!problem.empty()) return Failure{std::string("login manager ") + member + ": " + problem};
  return {};
}

}  // namespace

Result<bool> SuspendThroughLoginManager() {
  Result<void> asked = AskLoginManager("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                       "Suspend", "b", 0);
  if (!asked) return asked.failure();
  return true;
}

Result<void> SetBrightnessThroughLoginManager(std::string_view backlightName, uint32_t value) {
  // The name travels as a C string: one with a NUL in it would name another device.
  if (backlightName.find('\0') != std::string_view::npos) {
    return Failure{"login manager SetBrightness: the backlight's name holds a NUL byte",
                   ErrorCode::kInvalidInput};
  }
  std::string name(backlightName);
  return AskLoginManager("/org/freedesktop/login1/session/auto", "org.freedesktop.login1.Session",
                         "SetBrightness", "ssu", "backlight", name.c_str(), value);
}

}  // namespace linuxhw
