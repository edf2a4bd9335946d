// A stand-in login manager for the suspend tests: it owns org.freedesktop.login1 on the bus it is
// given and serves Manager.Suspend(b), writing one line per call to a log the test reads, so a
// test can count the calls without suspending the machine. Given a refusal, it answers every
// call with an access-denied error carrying that text.
//
// Usage: login_manager_standin BUS_ADDRESS CALL_LOG [REFUSAL]
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Options {
  const char* callLog;
  const char* refusal;  // null: every call succeeds
};

int Suspend(sd_bus_message* call, void* userData, sd_bus_error* error) {
  const Options& options = *static_cast<const Options*>(userData);
  int interactive = 0;
  int read = sd_bus_message_read(call, "b", &interactive);
  if (read < 0) return read;
  // The line is written before the reply, so the caller finds it once its call returns.
  std::FILE* log = std::fopen(options.callLog, "a");
  if (log == nullptr) return -errno;
  std::fprintf(log, "Suspend(%s)\n", interactive != 0 ? "true" : "false");
  std::fclose(log);
  if (options.refusal != nullptr) {
    return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, options.refusal);
  }
  return sd_bus_reply_method_return(call, "");
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Suspend", "b", "", Suspend, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

int Fail(const char* what, int error) {
  std::fprintf(stderr, "login_manager_standin: %s: %s\n", what, std::strerror(-error));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: login_manager_standin BUS_ADDRESS CALL_LOG [REFUSAL]\n");
    return 2;
  }
  Options options{argv[2], argc == 4 ? argv[3] : nullptr};
  std::FILE* log = std::fopen(options.callLog, "w");
  if (log == nullptr) return Fail(options.callLog, -errno);
  std::fclose(log);

  sd_bus* bus = nullptr;
  int result = sd_bus_new(&bus);
  if (result < 0) return Fail("new bus", result);
  sd_bus_set_address(bus, argv[1]);
  sd_bus_set_bus_client(bus, 1);
  result = sd_bus_start(bus);
  if (result < 0) return Fail(argv[1], result);
  result = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                                    "org.freedesktop.login1.Manager", kManager, &options);
  if (result < 0) return Fail("object", result);
  result = sd_bus_request_name(bus, "org.freedesktop.login1", 0);
  if (result < 0) return Fail("org.freedesktop.login1", result);

  // Serves until the test ends it or the bus goes away.
  for (;;) {
    result = sd_bus_process(bus, nullptr);
    if (result < 0) return Fail("process", result);
    if (result > 0) continue;
    result = sd_bus_wait(bus, UINT64_MAX);
    if (result < 0) return Fail("wait", result);
  }
}
