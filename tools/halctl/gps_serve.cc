// A receiver talks whether anyone listens; a replay only makes sense to a listener, so the capture
// plays while an application has the port open and holds while none has, whatever the application
// (a serial channel, gpsd, cat). A served port is claimed through the device's state file, so two
// servers never share one and a mapping lives no longer than its server; a signal ends the command
// with the mapping removed.
#include "tools/halctl/gps_serve.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "runtime/descriptors.h"
#include "tools/halctl/command.h"
#include "tools/halctl/device_control.h"
#include "tools/halctl/gps_capture.h"
#include "tools/halctl/rate_budget.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void StopOnSignal(int) {
  stopSignal = 1;
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = StopOnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

// Group dialout, where it exists.
std::optional<gid_t> SerialPortGroup() {
  group entry{};
  group* found = nullptr;
  std::vector<char> names(1024);
  int error = 0;
  while ((error = getgrnam_r("dialout", &entry, names.data(), names.size(), &found)) == ERANGE) {
    names.resize(names.size() * 2);
  }
  if (error != 0 || found == nullptr) return std::nullopt;
  return found->gr_gid;
}

// The terminal as a receiver's port: raw, so every byte reaches a plain read() unchanged; in group
// dialout with mode 0660 where that group exists, as serial ports are, so a daemon that drops its
// privileges to that group (gpsd does) opens it. Opening and closing the slave once also makes the
// master see a hang-up until an application opens it. What could not be done, or nothing; a group
// this user may not give is told on standard error and the terminal stays as it was made.
std::string PrepareTerminal(const PseudoTerminal& pty) {
  FileDescriptor slave(
      AboveStandardDescriptors(open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)));
  termios line{};
  if (slave.get() < 0 || tcgetattr(slave.get(), &line) != 0) {
    return "cannot open " + pty.slavePath + " (" + std::strerror(errno) + ")";
  }
  cfmakeraw(&line);
  line.c_cflag |= CLOCAL;
  if (tcsetattr(slave.get(), TCSANOW, &line) != 0) {
    return "cannot make " + pty.slavePath + " raw (" + std::strerror(errno) + ")";
  }
  std::optional<gid_t> dialout = SerialPortGroup();
  if (dialout && (fchown(slave.get(), static_cast<uid_t>(-1), *dialout) != 0 ||
                  fchmod(slave.get(), 0660) != 0)) {
    std::cerr << "halctl: gps serve: " << pty.slavePath
              << " cannot be given to group dialout with mode 0660 (" << std::strerror(errno)
              << ")\n";
  }
  return {};
}

// Whether an application holds the slave side open, told from the master: it sees a hang-up while
// no one does, and in packet mode it sees the application flush the line. An application that
// flushes on open does so at once; the capture waits kFlushGrace for that flush, so the flush
// discards nothing and such an application still reads the capture from where it stands. What the
// application writes to the receiver is read and dropped, so its writes never block.
class Listener {
 public:
  static constexpr auto kFlushGrace = std::chrono::milliseconds(500);

  explicit Listener(int master) : master_(master) {}

  bool Watch() {
    int on = 1;
    return ioctl(master_, TIOCPKT, &on) == 0;
  }

  FeedGate Gate() {
    if (stopSignal != 0) return FeedGate::kStop;
    Follow();
    return listening_ ? FeedGate::kSend : FeedGate::kHold;
  }

 private:
  void Follow() {
    bool flushed = false, hungUp = false;
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 0) > 0) {
      if ((ready.revents & POLLIN) != 0) {
        char packet[4096];
        ssize_t n = read(master_, packet, sizeof packet);
        if (n > 0) {
          flushed |= packet[0] != TIOCPKT_DATA && (packet[0] & TIOCPKT_FLUSHREAD) != 0;
          continue;
        }
      }
      // A read fails the same way once the last application has closed the port.
      hungUp = (ready.revents & POLLHUP) != 0;
      break;
    }
    auto now = std::chrono::steady_clock::now();
    if (hungUp) {
      opened_.reset();
      listening_ = false;
      return;
    }
    if (!opened_) opened_ = now;
    listening_ = listening_ || flushed || now - *opened_ >= kFlushGrace;
  }

  int master_;
  std::optional<std::chrono::steady_clock::time_point> opened_;
  bool listening_ = false;
};

}  // namespace

int ServeReplay(const ServeOptions& options, const Output& out) {
  Result<CommandInput> capture = CommandInput::Open(options.replay);
  if (!capture) return Failed(capture.error());
  if (options.loop) {
    if (std::string problem = LoopProblem(*capture); !problem.empty()) return Failed(problem);
  }
  std::string port = "COM" + std::to_string(options.comNumber);
  if (options.comNumber != 0 && device::StateFile().empty()) {
    return Failed("gps serve: " + port +
                  " is shared through the device's state file: give a profile with state = PATH");
  }
  Result<PseudoTerminal> pty = OpenPseudoTerminal();
  if (!pty) return Failed("gps serve: " + pty.error());
  if (std::string problem = PrepareTerminal(*pty); !problem.empty()) {
    return Failed("gps serve: " + problem);
  }
  Listener listener(pty->master.get());
  if (!listener.Watch()) return Failed("gps serve: cannot watch the pseudo-terminal");
  CatchStopSignals();
  device::ServedPort served(options.comNumber, pty->slavePath);
  if (options.comNumber != 0) {
    if (std::string refusal = served.Claim(); !refusal.empty()) {
      return Failed("gps serve: " + refusal);
    }
  }
  uint32_t rate = static_cast<uint32_t>(options.rate != 0 ? options.rate : options.baud / 10);
  Record record;
  record.Add("path", pty->slavePath, pty->slavePath).Field("rate", rate);
  if (options.comNumber != 0) record.Field("port", port);
  if (!out.Print(record) || !out.Flush()) return kExitDeviceFailure;

  std::string problem = FeedPaced(pty->master.get(), CaptureSource(*capture, options.loop), rate,
                                  [&] { return listener.Gate(); });
  if (!problem.empty()) return Failed("gps serve: " + problem);
  // The capture has ended: the port stays, silent, as a receiver that stopped talking.
  while (listener.Gate() != FeedGate::kStop) std::this_thread::sleep_for(RateBudget::kTick);
  return kExitOk;
}
