// A message bus of the test's own in place of the system bus, with programs the test starts on
// it: a dbus-daemon on a socket in the test's folder, open to every user so that a child running
// as another user reaches it too, and a stand-in login manager that logs the calls it is asked.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A process the test started, optionally with its standard output a pipe to the test; killed and
// reaped when the object goes.
class ChildProcess {
 public:
  // Runs `body` in a copy of this process, which then ends with body's result as its exit code.
  ChildProcess(const std::function<int()>& body, bool captureOutput);
  // Runs the program `argv` (found on PATH).
  ChildProcess(const std::vector<std::string>& argv, bool captureOutput);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // False once the process has ended (it is then reaped).
  bool Running();

  // The first line of its output without the line end, or nothing when none came within a
  // generous bound.
  std::optional<std::string> FirstLine();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// For the life of the object, DBUS_SYSTEM_BUS_ADDRESS names the bus this object gives, and gets
// its former value back when the object goes.
class PrivateSystemBus {
 public:
  // The bus's socket, configuration and call log go into `folder`, which must exist.
  explicit PrivateSystemBus(std::string folder);
  ~PrivateSystemBus();
  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

  // Starts the dbus-daemon and makes it the system bus, with nothing else on it yet.
  void Start();

  // Start() and then the stand-in login manager `standin` on the bus, once it owns its name;
  // `mode` is its optional last argument (a refusal's text, or --never-answer).
  void StartLoginManager(const std::string& standin,
                         const std::optional<std::string>& mode = std::nullopt);

  // Makes `address` the system bus without a daemon: one that is not there or never answers.
  static void UseAddress(const std::string& address);

  // The file the stand-in login manager writes one line to for each call it is asked.
  std::string CallLog() const { return folder_ + "/calls"; }

 private:
  std::string folder_;
  std::string address_;
  std::optional<std::string> previousAddress_;
  // Declared last, so the login manager goes before the bus it is on.
  std::optional<ChildProcess> daemon_;
  std::optional<ChildProcess> loginManager_;
};
