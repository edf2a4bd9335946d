// A receiver talks whether anyone listens; a replay only makes sense to a listener, so the capture
// plays while an application has the port open and holds while none has. An application's open
// ends with a flush of the line, which the master sees in packet mode: from that flush on, every
// byte reaches it. The shared mapping is put back as it was when a signal ends the command.
#include "tools/halctl/gps_serve.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include "platform/device/control.h"
#include "tools/halctl/command.h"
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

// Whether an application is reading the slave side, told from the master in packet mode; what the
// application writes to the receiver is read and dropped, so its writes never block.
class Listener {
 public:
  explicit Listener(int master) : master_(master) {}

  bool Watch() {
    int on = 1;
    return ioctl(master_, TIOCPKT, &on) == 0;
  }

  FeedGate Gate() {
    if (stopSignal != 0) return FeedGate::kStop;
    Drain();
    return listening_ ? FeedGate::kSend : FeedGate::kHold;
  }

 private:
  void Drain() {
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 0) > 0) {
      if ((ready.revents & POLLIN) != 0) {
        char packet[4096];
        ssize_t n = read(master_, packet, sizeof packet);
        if (n > 0 && packet[0] != TIOCPKT_DATA && (packet[0] & TIOCPKT_FLUSHREAD) != 0) {
          listening_ = true;
        }
        if (n > 0) continue;
      }
      // The last application closed the port (a read fails the same way).
      if ((ready.revents & POLLHUP) != 0) listening_ = false;
      return;
    }
  }

  int master_;
  bool listening_ = false;
};

// Maps COM `number` to `path` for every process sharing the device's state, and puts back what
// was there when it goes, unless another process has mapped the port since.
class SharedPort {
 public:
  SharedPort(uint32_t number, std::string path) : number_(number), path_(std::move(path)) {}
  ~SharedPort() {
    if (!mapped_) return;
    sim::Update([&](sim::DeviceState& state) {
      auto& ports = state.sharedSerialPorts;
      if (ports[number_] != path_) return;
      if (previous_) {
        ports[number_] = *previous_;
      } else {
        ports.erase(number_);
      }
    });
  }
  SharedPort(const SharedPort&) = delete;
  SharedPort& operator=(const SharedPort&) = delete;

  bool Map() {
    mapped_ = sim::Update([&](sim::DeviceState& state) {
      auto found = state.sharedSerialPorts.find(number_);
      if (found != state.sharedSerialPorts.end()) previous_ = found->second;
      state.sharedSerialPorts[number_] = path_;
    });
    return mapped_;
  }

 private:
  uint32_t number_;
  std::string path_;
  std::optional<std::string> previous_;
  bool mapped_ = false;
};

}  // namespace

int ServeReplay(const ServeOptions& options, const Output& out) {
  Result<CommandInput> capture = CommandInput::Open(options.replay);
  if (!capture) return Failed(capture.error());
  if (options.loop) {
    if (std::string problem = LoopProblem(*capture); !problem.empty()) return Failed(problem);
  }
  std::string port = "COM" + std::to_string(options.comNumber);
  if (options.comNumber != 0 && sim::Snapshot().stateFile.empty()) {
    return Failed("gps serve: " + port +
                  " is shared through the device's state file: give a profile with state = PATH");
  }
  Result<PseudoTerminal> pty = OpenPseudoTerminal();
  if (!pty) return Failed("gps serve: " + pty.error());
  Listener listener(pty->master.get());
  if (!listener.Watch()) return Failed("gps serve: cannot watch the pseudo-terminal");
  CatchStopSignals();
  SharedPort shared(options.comNumber, pty->slavePath);
  if (options.comNumber != 0 && !shared.Map()) {
    return Failed("gps serve: cannot map " + port + " in the device's state file");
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
