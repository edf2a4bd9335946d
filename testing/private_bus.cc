// The private bus and its programs. The daemon gets a configuration of its own, written beside
// its socket, that lets every user connect, call and own names: the tests run a child as an
// ordinary user against a bus the test (maybe root) started.
#include "testing/private_bus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

namespace {

using std::chrono::steady_clock;

// Generous, for a loaded machine: a slow start is waited for, only a stuck one fails the test.
constexpr auto kStartBound = std::chrono::seconds(60);

constexpr const char* kSystemBusVariable = "DBUS_SYSTEM_BUS_ADDRESS";
constexpr const char* kLoginManagerName = "org.freedesktop.login1";

// Whether `name` has an owner on the bus at `address`; nothing when the bus cannot be asked.
std::optional<bool> NameHasOwner(const std::string& address, const char* name) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return std::nullopt;
  sd_bus_set_address(bus, address.c_str());
  sd_bus_set_bus_client(bus, 1);
  std::optional<bool> owned;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int hasOwner = 0;
  if (sd_bus_start(bus) >= 0 &&
      sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name) >= 0 &&
      sd_bus_message_read(reply, "b", &hasOwner) >= 0) {
    owned = hasOwner != 0;
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return owned;
}

// A session-like bus on `socket` that any user may use.
std::string BusConfiguration(const std::string& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow user=\"*\"/>\n"
         "    <allow send_destination=\"*\"/>\n"
         "    <allow receive_sender=\"*\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// `argv` as exec takes it; the pointers are into `argv`'s strings.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

}  // namespace

ChildProcess::ChildProcess(const std::function<int()>& body, bool captureOutput) {
  int output[2] = {-1, -1};
  if (captureOutput && pipe2(output, O_CLOEXEC) != 0) return;
  // What the test has buffered goes out now, not a second time from the copy.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Ends with the test process even when that one dies without its teardown.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (captureOutput) dup2(output[1], STDOUT_FILENO);
    int result = body();
    std::fflush(stdout);
    _exit(result);
  }
  if (captureOutput) {
    close(output[1]);
    output_ = output[0];
  }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool captureOutput)
    : ChildProcess(
          // The argument list is built before the fork, so the copy only calls exec.
          [args = ArgumentPointers(argv)]() mutable {
            execvp(args[0], args.data());
            return 127;
          },
          captureOutput) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) close(output_);
}

bool ChildProcess::Running() {
  if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != 0) pid_ = -1;
  return pid_ > 0;
}

std::optional<std::string> ChildProcess::FirstLine() {
  std::string line;
  auto deadline = steady_clock::now() + kStartBound;
  while (steady_clock::now() < deadline) {
    pollfd ready{output_, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c;
    if (read(output_, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

PrivateSystemBus::PrivateSystemBus(std::string folder) : folder_(std::move(folder)) {
  const char* previous = std::getenv(kSystemBusVariable);
  if (previous != nullptr) previousAddress_ = previous;
}

PrivateSystemBus::~PrivateSystemBus() {
  loginManager_.reset();
  daemon_.reset();
  if (previousAddress_) {
    setenv(kSystemBusVariable, previousAddress_->c_str(), 1);
  } else {
    unsetenv(kSystemBusVariable);
  }
}

void PrivateSystemBus::UseAddress(const std::string& address) {
  setenv(kSystemBusVariable, address.c_str(), 1);
}

void PrivateSystemBus::Start() {
  // Started again: what ran on the earlier bus goes with it.
  loginManager_.reset();
  daemon_.reset();
  const std::string socket = folder_ + "/bus";
  const std::string configuration = folder_ + "/bus.conf";
  // A socket left by an earlier daemon in the same folder would keep this one from listening.
  std::error_code ignored;
  std::filesystem::remove(socket, ignored);
  std::ofstream(configuration) << BusConfiguration(socket);
  daemon_.emplace(std::vector<std::string>{"dbus-daemon", "--config-file=" + configuration,
                                           "--nofork", "--print-address"},
                  true);
  ASSERT_TRUE(daemon_->started());
  std::optional<std::string> address = daemon_->FirstLine();
  ASSERT_TRUE(address) << "dbus-daemon gave no address";
  address_ = *address;
  UseAddress(address_);
}

void PrivateSystemBus::StartLoginManager(const std::string& standin,
                                         const std::optional<std::string>& mode) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::vector<std::string> argv{standin, address_, CallLog()};
  if (mode) argv.push_back(*mode);
  loginManager_.emplace(argv, false);
  ASSERT_TRUE(loginManager_->started());
  auto deadline = steady_clock::now() + kStartBound;
  while (NameHasOwner(address_, kLoginManagerName) != true) {
    ASSERT_TRUE(loginManager_->Running()) << "the stand-in login manager ended";
    ASSERT_LT(steady_clock::now(), deadline) << "no owner of " << kLoginManagerName;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
