// A stand-in login manager for the tests: it owns org.freedesktop.login1 on the bus it is given
// and serves Manager.Suspend(b) and, on the caller's session object, Session.SetBrightness(ssu),
// writing one line per call to a log the test reads, so a test can check each call without
// suspending the machine or touching its backlight. Given a refusal, it answers every call with an
// access-denied error carrying that text; given --never-answer, it logs every call and answers
// none.
//
// Usage: login_manager_standin BUS_ADDRESS CALL_LOG [REFUSAL | --never-answer]
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kNeverAnswer = "--never-answer";

struct Options {
  const char* callLog;
  const char* refusal;  // null: every call succeeds
  bool neverAnswer;
};

// Logs `line` and answers the call as the options say. The line is written before the reply, so
// the caller finds it once its call returns.
int Answer(sd_bus_message* call, const Options& options, const std::string& line,
           sd_bus_error* error) {
  std::FILE* log = std::fopen(options.callLog, "a");
  if (log == nullptr) return -errno;
  std::fprintf(log, "%s\n", line.c_str());
  std::fclose(log);
  if (options.neverAnswer) {
    // Held for the life of the process, so no reply ever goes out.
    sd_bus_message_ref(call);
    return 1;
  }
  if (options.refusal != nullptr) {
    return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, options.refusal);
  }
  return sd_bus_reply_method_return(call, "");
}

int Suspend(sd_bus_message* call, void* userData, sd_bus_error* error) {
  int interactive = 0;
  int read = sd_bus_message_read(call, "b", &interactive);
  if (read < 0) return read;
  return Answer(call, *static_cast<const Options*>(userData),
                std::string("Suspend(") + (interactive != 0 ? "true" : "false") + ")", error);
}

int SetBrightness(sd_bus_message* call, void* userData, sd_bus_error* error) {
  const char* subsystem = nullptr;
  const char* name = nullptr;
  uint32_t value = 0;
  int read = sd_bus_message_read(call, "ssu", &subsystem, &name, &value);
  if (read < 0) return read;
  return Answer(
      call, *static_cast<const Options*>(userData),
      std::string("SetBrightness(") + subsystem + ", " + name + ", " + std::to_string(value) + ")",
      error);
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Suspend", "b", "", Suspend, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kSession[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("SetBrightness", "ssu", "", SetBrightness, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

int Fail(const char* what, int error) {
  std::fprintf(stderr, "login_manager_standin: %s: %s\n", what, std::strerror(-error));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr,
                 "usage: login_manager_standin BUS_ADDRESS CALL_LOG [REFUSAL | --never-answer]\n");
    return 2;
  }
  bool neverAnswer = argc == 4 && std::strcmp(argv[3], kNeverAnswer) == 0;
  Options options{argv[2], argc == 4 && !neverAnswer ? argv[3] : nullptr, neverAnswer};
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
  if (result < 0) return Fail("manager object", result);
  result = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1/session/auto",
                                    "org.freedesktop.login1.Session", kSession, &options);
  if (result < 0) return Fail("session object", result);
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
