// Ports are kernel objects over a non-blocking file descriptor. Every blocking step polls the
// descriptor together with an eventfd of the call, so PurgeComm and CloseHandle on another thread
// can end it; abort counters taken at the start of a call tell whether such a wake was for it.
//
// Deadlines are on the monotonic clock. A hang-up shows as POLLHUP, EIO or a read of 0 bytes.
// Line settings are read back after they are set, since a driver may keep only part of them and
// still report success.
#include "platform/ce/comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ce/kernel_object.h"
#include "platform/ce/last_error.h"
#include "platform/ce/system_error.h"
#include "platform/device/device.h"
#include "platform/device/served_ports.h"
#include "platform/host/host_calls.h"

namespace ce {
namespace {

using Clock = std::chrono::steady_clock;

struct BaudRate {
  DWORD rate;
  speed_t speed;
};
constexpr BaudRate kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000}, {4000000, B4000000},
};

std::optional<speed_t> SpeedOf(DWORD rate) {
  for (const BaudRate& known : kBaudRates) {
    if (known.rate == rate) return known.speed;
  }
  return std::nullopt;
}

DWORD RateOf(speed_t speed) {
  for (const BaudRate& known : kBaudRates) {
    if (known.speed == speed) return known.rate;
  }
  return 0;
}

// The bits of each flag word this code sets; a driver may change others on its own.
constexpr tcflag_t kInputBits = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                IXOFF | IXANY | INPCK | IUCLC | IMAXBEL;
constexpr tcflag_t kOutputBits = OPOST;
constexpr tcflag_t kLocalBits = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;
constexpr tcflag_t kControlBits =
    CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CLOCAL | CREAD;

// Raw mode: no echo, no line editing, no signals, no input or output translation, no software
// flow control; every byte value passes unchanged. A read returns as soon as one byte is there.
void MakeRaw(termios& settings) {
  settings.c_iflag &= ~kInputBits;
  settings.c_oflag &= ~kOutputBits;
  settings.c_lflag &= ~kLocalBits;
  settings.c_cflag |= static_cast<tcflag_t>(CLOCAL | CREAD);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

bool SameLine(const termios& a, const termios& b) {
  return (a.c_iflag & kInputBits) == (b.c_iflag & kInputBits) &&
         (a.c_oflag & kOutputBits) == (b.c_oflag & kOutputBits) &&
         (a.c_lflag & kLocalBits) == (b.c_lflag & kLocalBits) &&
         (a.c_cflag & kControlBits) == (b.c_cflag & kControlBits) && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME] && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// Sets the line to `wanted`: 0, or the errno of the refusal. A setting the line kept only in part
// puts `previous` back and is refused with EINVAL, so a refused setting changes nothing.
int SetLine(int fd, const termios& wanted, const termios& previous) {
  if (Host().tcsetattr(fd, TCSANOW, &wanted) != 0) return errno;
  termios kept{};
  if (Host().tcgetattr(fd, &kept) != 0) return errno;
  if (SameLine(wanted, kept)) return 0;
  return Host().tcsetattr(fd, TCSANOW, &previous) == 0 ? EINVAL : errno;
}

// Raises or drops a modem line: 0, or the errno. A device without modem lines (a pseudo-terminal)
// refuses with ENOTTY, which changes nothing that matters.
int SetModemLine(int fd, int line, bool raised) {
  if (Host().ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &line) == 0 || errno == ENOTTY) return 0;
  return errno;
}

enum class WaitResult { kReady, kTimeout, kAborted, kHangUp, kFailed };

class Port : public KernelObject {
 public:
  explicit Port(int fd) : fd_(fd) {}
  // The handle is gone by now, so nothing is left to tell of a failure here; closing the
  // descriptor releases the lock whatever happens.
  ~Port() override {
    if (exclusive_) Host().ioctl(fd_, TIOCNXCL, nullptr);
    Host().close(fd_);
  }

  int fd() const { return fd_; }

  // Keeps other openers out (root excepted; the lock covers root too). The flag belongs to the
  // device, not to this descriptor, so only the port that set it clears it.
  bool MakeExclusive() {
    exclusive_ = Host().ioctl(fd_, TIOCEXCL, nullptr) == 0;
    return exclusive_;
  }

  COMMTIMEOUTS Timeouts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timeouts_;
  }
  void SetTimeouts(const COMMTIMEOUTS& timeouts) {
    std::lock_guard<std::mutex> lock(mutex_);
    timeouts_ = timeouts;
  }
  DWORD ModemControl() {
    std::lock_guard<std::mutex> lock(mutex_);
    return modemControl_;
  }
  void SetModemControl(DWORD flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    modemControl_ = flags;
  }

  // The abort count of reads or writes, taken when a call starts.
  uint64_t Aborts(bool reading) {
    std::lock_guard<std::mutex> lock(mutex_);
    return reading ? readAborts_ : writeAborts_;
  }

  void Abort(bool reading) {
    std::lock_guard<std::mutex> lock(mutex_);
    (reading ? readAborts_ : writeAborts_) += 1;
    WakeLocked(reading, !reading);
  }

  void Closed() override {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    WakeLocked(true, true);
  }

  // Waits up to `milliseconds` (-1: no limit) for `events` on the port, or for an abort of this
  // kind of call since `aborts` was taken, or for the handle to close.
  WaitResult WaitIo(short events, bool reading, uint64_t aborts, int milliseconds) {
    Waiter waiter{Host().eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), reading};
    if (waiter.fd < 0) return WaitResult::kFailed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_ || (reading ? readAborts_ : writeAborts_) != aborts) {
        Host().close(waiter.fd);
        return WaitResult::kAborted;
      }
      waiters_.push_back(&waiter);
    }
    pollfd polls[2] = {{fd_, events, 0}, {waiter.fd, POLLIN, 0}};
    int ready = Host().poll(polls, 2, milliseconds);
    int error = errno;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::erase(waiters_, &waiter);
    }
    Host().close(waiter.fd);
    if (ready < 0) return error == EINTR ? WaitResult::kReady : WaitResult::kFailed;
    if (polls[1].revents != 0) return WaitResult::kAborted;
    if (ready == 0) return WaitResult::kTimeout;
    if ((polls[0].revents & events) != 0) return WaitResult::kReady;
    return WaitResult::kHangUp;  // POLLHUP, POLLERR or POLLNVAL without data
  }

 private:
  struct Waiter {
    int fd;
    bool reading;
  };

  void WakeLocked(bool readers, bool writers) {
    for (Waiter* waiter : waiters_) {
      if (waiter->reading ? readers : writers) {
        uint64_t one = 1;
        // The eventfd refuses only a count near 2^64, and a count that high already wakes.
        [[maybe_unused]] ssize_t done = Host().write(waiter->fd, &one, sizeof one);
      }
    }
  }

  const int fd_;
  bool exclusive_ = false;
  std::mutex mutex_;
  COMMTIMEOUTS timeouts_{};
  DWORD modemControl_ = 0;
  uint64_t readAborts_ = 0;
  uint64_t writeAborts_ = 0;
  bool closed_ = false;
  std::vector<Waiter*> waiters_;
};

std::string Arg(HANDLE handle) {
  return sim::HexArg(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
}

// Journals the call; when an injected failure is due, or the handle names no port, sets the
// last error and returns null.
std::shared_ptr<Port> BeginPortCall(const char* name, HANDLE handle, const std::string& args) {
  if (sim::BeginCall(name, args.empty() ? Arg(handle) : Arg(handle) + ", " + args)) {
    SetLastError(kErrorGenFailure);
    return nullptr;
  }
  auto port = FindObjectAs<Port>(handle);
  if (!port) SetLastError(kErrorInvalidHandle);
  return port;
}

// The COM number of "COMn:" (case-insensitive, the colon optional), or 0 for any other name.
uint32_t ComNumber(const WCHAR* name) {
  if (name == nullptr) return 0;
  const char16_t kCom[] = u"COM";
  for (int i = 0; i < 3; ++i) {
    if ((name[i] | 0x20) != (kCom[i] | 0x20)) return 0;
  }
  uint32_t number = 0;
  int digits = 0;
  const WCHAR* at = name + 3;
  for (; *at >= u'0' && *at <= u'9'; ++at, ++digits) {
    if (digits == 6) return 0;
    number = number * 10 + static_cast<uint32_t>(*at - u'0');
  }
  if (*at == u':') ++at;
  return (digits == 0 || *at != 0) ? 0 : number;
}

// A live server's shared mapping comes first, then this process's own, then the host's port.
// The access is a change: a dead server's mapping found here is dropped from the shared state.
std::string DevicePath(uint32_t number) {
  sim::DeviceAccess access;
  sim::DeviceState& device = access.state();
  if (std::optional<std::string> served = sim::UsableSharedPort(device, number)) return *served;
  auto own = device.serialPorts.find(number);
  if (own != device.serialPorts.end()) return own->second;
  return "/dev/ttyS" + std::to_string(number - 1);
}

BOOL FailWithErrno(int error) {
  SetLastErrorFromErrno(error);
  return kFalse;
}

HANDLE FailOpen(int error) {
  SetLastErrorFromErrno(error);
  return InvalidHandleValue();
}

int64_t MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
  return (left.count() + 999) / 1000;  // rounded up, so a wait never ends before the deadline
}

}  // namespace

HANDLE CreateFileW(const WCHAR* name, DWORD, DWORD, void*, DWORD creation, DWORD, HANDLE) {
  uint32_t number = ComNumber(name);
  std::string path = number == 0 ? std::string() : DevicePath(number);
  if (sim::BeginCall("CreateFileW",
                     number == 0 ? "?" : "COM" + std::to_string(number) + ": " + path)) {
    SetLastError(kErrorGenFailure);
    return InvalidHandleValue();
  }
  if (number == 0 || creation != kOpenExisting) {
    SetLastError(number == 0 ? kErrorFileNotFound : kErrorInvalidParameter);
    return InvalidHandleValue();
  }
  int fd = Host().open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return FailOpen(errno);
  // The port owns the descriptor from here: a failure below closes it, which releases the lock,
  // and leaves nothing in the handle table.
  auto port = std::make_shared<Port>(fd);
  termios previous{};
  if (Host().tcgetattr(fd, &previous) != 0) return FailOpen(errno);
  // The lock comes first: an opener that finds the port taken must not touch the holder's settings.
  if (Host().flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return FailOpen(errno == EWOULDBLOCK ? EBUSY : errno);
  }
  if (!port->MakeExclusive()) return FailOpen(errno);
  termios raw = previous;
  MakeRaw(raw);
  if (int error = SetLine(fd, raw, previous); error != 0) return FailOpen(error);
  if (Host().tcflush(fd, TCIOFLUSH) != 0) return FailOpen(errno);
  return RegisterObject(std::move(port));
}

BOOL SetupComm(HANDLE handle, DWORD inQueue, DWORD outQueue) {
  auto port =
      BeginPortCall("SetupComm", handle, std::to_string(inQueue) + ", " + std::to_string(outQueue));
  return port ? kTrue : kFalse;
}

BOOL SetCommState(HANDLE handle, DCB* dcb) {
  auto port = BeginPortCall("SetCommState", handle,
                            dcb == nullptr ? std::string("null") : std::to_string(dcb->BaudRate));
  if (!port) return kFalse;
  std::optional<speed_t> speed = dcb == nullptr ? std::nullopt : SpeedOf(dcb->BaudRate);
  if (!speed || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > kSpaceParity ||
      dcb->StopBits == kOne5StopBits || dcb->StopBits > kTwoStopBits) {
    SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  termios previous{};
  if (Host().tcgetattr(port->fd(), &previous) != 0) return FailWithErrno(errno);
  termios settings = previous;
  MakeRaw(settings);
  if (cfsetispeed(&settings, *speed) != 0 || cfsetospeed(&settings, *speed) != 0) {
    return FailWithErrno(errno);
  }
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  settings.c_cflag |= kSizes[dcb->ByteSize - 5];
  if (dcb->Parity != kNoParity) settings.c_cflag |= PARENB;
  if (dcb->Parity == kOddParity || dcb->Parity == kMarkParity) settings.c_cflag |= PARODD;
  if (dcb->Parity == kMarkParity || dcb->Parity == kSpaceParity) settings.c_cflag |= CMSPAR;
  if (dcb->StopBits == kTwoStopBits) settings.c_cflag |= CSTOPB;
  if ((dcb->flags & kDcbOutxCtsFlow) != 0) settings.c_cflag |= CRTSCTS;
  if ((dcb->flags & kDcbParity) != 0) settings.c_iflag |= INPCK;
  if ((dcb->flags & kDcbOutX) != 0) settings.c_iflag |= IXON;
  if ((dcb->flags & kDcbInX) != 0) settings.c_iflag |= IXOFF;
  if (int error = SetLine(port->fd(), settings, previous); error != 0) return FailWithErrno(error);
  DWORD dtr = (dcb->flags >> kDcbDtrControlShift) & 3;
  DWORD rts = (dcb->flags >> kDcbRtsControlShift) & 3;
  int error = SetModemLine(port->fd(), TIOCM_DTR, dtr != 0);
  if (error == 0) error = SetModemLine(port->fd(), TIOCM_RTS, rts != 0);
  if (error != 0) return FailWithErrno(error);
  port->SetModemControl((dtr << kDcbDtrControlShift) | (rts << kDcbRtsControlShift));
  return kTrue;
}

BOOL GetCommState(HANDLE handle, DCB* dcb) {
  auto port = BeginPortCall("GetCommState", handle, "");
  if (!port) return kFalse;
  if (dcb == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  termios settings{};
  if (Host().tcgetattr(port->fd(), &settings) != 0) return FailWithErrno(errno);
  *dcb = DCB{};
  dcb->DCBlength = sizeof(DCB);
  dcb->BaudRate = RateOf(cfgetospeed(&settings));
  constexpr BYTE kSizeBits[] = {5, 6, 7, 8};
  tcflag_t size = settings.c_cflag & CSIZE;
  dcb->ByteSize = kSizeBits[size == CS5 ? 0 : size == CS6 ? 1 : size == CS7 ? 2 : 3];
  tcflag_t c = settings.c_cflag;
  if ((c & PARENB) != 0) {
    bool odd = (c & PARODD) != 0;
    dcb->Parity =
        (c & CMSPAR) != 0 ? (odd ? kMarkParity : kSpaceParity) : (odd ? kOddParity : kEvenParity);
  }
  dcb->StopBits = (c & CSTOPB) != 0 ? kTwoStopBits : kOneStopBit;
  dcb->flags = kDcbBinary | port->ModemControl();
  if ((c & CRTSCTS) != 0) dcb->flags |= kDcbOutxCtsFlow;
  if ((settings.c_iflag & INPCK) != 0) dcb->flags |= kDcbParity;
  if ((settings.c_iflag & IXON) != 0) dcb->flags |= kDcbOutX;
  if ((settings.c_iflag & IXOFF) != 0) dcb->flags |= kDcbInX;
  return kTrue;
}

BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
  auto port = BeginPortCall("GetCommTimeouts", handle, "");
  if (!port || timeouts == nullptr) {
    if (port) SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  *timeouts = port->Timeouts();
  return kTrue;
}

BOOL SetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
  std::string args = "null";
  if (timeouts != nullptr) {
    args = std::to_string(timeouts->ReadIntervalTimeout) + " " +
           std::to_string(timeouts->ReadTotalTimeoutMultiplier) + " " +
           std::to_string(timeouts->ReadTotalTimeoutConstant) + " " +
           std::to_string(timeouts->WriteTotalTimeoutMultiplier) + " " +
           std::to_string(timeouts->WriteTotalTimeoutConstant);
  }
  auto port = BeginPortCall("SetCommTimeouts", handle, args);
  if (!port || timeouts == nullptr) {
    if (port) SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  port->SetTimeouts(*timeouts);
  return kTrue;
}

BOOL PurgeComm(HANDLE handle, DWORD flags) {
  auto port = BeginPortCall("PurgeComm", handle, std::to_string(flags));
  if (!port) return kFalse;
  if ((flags & ~DWORD{15}) != 0) {
    SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  if ((flags & kPurgeTxAbort) != 0) port->Abort(false);
  if ((flags & kPurgeRxAbort) != 0) port->Abort(true);
  if ((flags & kPurgeTxClear) != 0 && Host().tcflush(port->fd(), TCOFLUSH) != 0) {
    return FailWithErrno(errno);
  }
  if ((flags & kPurgeRxClear) != 0 && Host().tcflush(port->fd(), TCIFLUSH) != 0) {
    return FailWithErrno(errno);
  }
  return kTrue;
}

namespace {

// The error that ends a transfer after a wait; success when the transfer goes on.
DWORD WaitFailure(WaitResult result) {
  switch (result) {
    case WaitResult::kAborted:
      return kErrorOperationAborted;
    case WaitResult::kHangUp:
      return kErrorDeviceRemoved;
    case WaitResult::kFailed:
      return kErrorGenFailure;
    case WaitResult::kReady:
    case WaitResult::kTimeout:
      break;
  }
  return kErrorSuccess;
}

// When a transfer stops waiting: at the total deadline, an interval after the last byte once one
// has come, or instead of a first wait (at once, or once any byte has come).
struct WaitLimits {
  std::optional<Clock::time_point> deadline;
  DWORD interval = 0;  // none when 0
  bool neverWait = false;
  bool noWaitAfterBytes = false;
};

WaitLimits ReadLimits(const COMMTIMEOUTS& t, DWORD size, Clock::time_point start) {
  WaitLimits limits;
  limits.neverWait = t.ReadIntervalTimeout == kMaxDword && t.ReadTotalTimeoutMultiplier == 0 &&
                     t.ReadTotalTimeoutConstant == 0;
  limits.noWaitAfterBytes =
      t.ReadIntervalTimeout == kMaxDword && t.ReadTotalTimeoutMultiplier == kMaxDword &&
      t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < kMaxDword;
  if (limits.noWaitAfterBytes) {
    limits.deadline = start + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
  } else if (!limits.neverWait &&
             (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0)) {
    uint64_t total = uint64_t{t.ReadTotalTimeoutMultiplier} * size + t.ReadTotalTimeoutConstant;
    limits.deadline = start + std::chrono::milliseconds(total);
  }
  if (!limits.neverWait && !limits.noWaitAfterBytes) limits.interval = t.ReadIntervalTimeout;
  return limits;
}

WaitLimits WriteLimits(const COMMTIMEOUTS& t, DWORD size, Clock::time_point start) {
  WaitLimits limits;
  if (t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0) {
    uint64_t total = uint64_t{t.WriteTotalTimeoutMultiplier} * size + t.WriteTotalTimeoutConstant;
    limits.deadline = start + std::chrono::milliseconds(total);
  }
  return limits;
}

// Moves up to `size` bytes between `bytes` and the port, waiting under `limits` whenever the port
// has nothing to give or no room to take; `moved` counts what went. Returns the error that ended
// the transfer, or success when it completed or a time-out ended it. A read of 0 bytes is a
// hang-up; a write of 0 bytes only means no room yet.
DWORD MoveBytes(Port& port, bool reading, uint8_t* bytes, DWORD size, uint64_t aborts,
                const WaitLimits& limits, DWORD& moved) {
  Clock::time_point lastByte = Clock::now();
  while (moved < size) {
    ssize_t n = reading ? Host().read(port.fd(), bytes + moved, size - moved)
                        : Host().write(port.fd(), bytes + moved, size - moved);
    if (n > 0) {
      moved += static_cast<DWORD>(n);
      lastByte = Clock::now();
      continue;
    }
    if (n == 0 && reading) return kErrorDeviceRemoved;  // a terminal reads 0 once hung up
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return ErrorFromErrno(errno);
    if (limits.neverWait || (limits.noWaitAfterBytes && moved > 0)) break;
    bool gapLimited = limits.interval != 0 && moved > 0;
    int64_t wait = limits.deadline ? MillisecondsUntil(*limits.deadline) : -1;
    if (gapLimited) {
      int64_t gap = MillisecondsUntil(lastByte + std::chrono::milliseconds(limits.interval));
      wait = wait < 0 ? gap : std::min(wait, gap);
    }
    if ((limits.deadline || gapLimited) && wait <= 0) break;
    DWORD failure = WaitFailure(port.WaitIo(reading ? POLLIN : POLLOUT, reading, aborts,
                                            static_cast<int>(std::min<int64_t>(wait, INT32_MAX))));
    if (failure != kErrorSuccess) return failure;
  }
  return kErrorSuccess;
}

// ReadFile and WriteFile: the count is 0 until the transfer ends, then what moved, also when the
// transfer failed part-way.
BOOL Transfer(const char* name, bool reading, HANDLE handle, uint8_t* bytes, DWORD size,
              DWORD* count) {
  if (count != nullptr) *count = 0;
  auto port = BeginPortCall(name, handle, std::to_string(size));
  if (!port) return kFalse;
  if (bytes == nullptr && size > 0) {
    SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  const uint64_t aborts = port->Aborts(reading);
  const COMMTIMEOUTS timeouts = port->Timeouts();
  const Clock::time_point start = Clock::now();
  const WaitLimits limits =
      reading ? ReadLimits(timeouts, size, start) : WriteLimits(timeouts, size, start);
  DWORD moved = 0;
  DWORD error = MoveBytes(*port, reading, bytes, size, aborts, limits, moved);
  if (count != nullptr) *count = moved;
  if (error == kErrorSuccess) return kTrue;
  SetLastError(error);
  return kFalse;
}

// What each escape function asks of the line: a flow action through tcflow, or an ioctl request
// with the modem lines it sets or clears (none for the break).
struct Escape {
  DWORD function;
  bool flow;
  unsigned long request;
  int lines;
};
constexpr Escape kEscapes[] = {
    {kSetXoff, true, TCOOFF, 0},           {kSetXon, true, TCOON, 0},
    {kSetRts, false, TIOCMBIS, TIOCM_RTS}, {kClrRts, false, TIOCMBIC, TIOCM_RTS},
    {kSetDtr, false, TIOCMBIS, TIOCM_DTR}, {kClrDtr, false, TIOCMBIC, TIOCM_DTR},
    {kSetBreak, false, TIOCSBRK, 0},       {kClrBreak, false, TIOCCBRK, 0},
};

}  // namespace

BOOL ReadFile(HANDLE handle, void* buffer, DWORD size, DWORD* read, void*) {
  return Transfer("ReadFile", true, handle, static_cast<uint8_t*>(buffer), size, read);
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD size, DWORD* written, void*) {
  // A write only reads from the buffer.
  auto* bytes = static_cast<uint8_t*>(const_cast<void*>(buffer));
  return Transfer("WriteFile", false, handle, bytes, size, written);
}

BOOL EscapeCommFunction(HANDLE handle, DWORD function) {
  auto port = BeginPortCall("EscapeCommFunction", handle, std::to_string(function));
  if (!port) return kFalse;
  const Escape* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                      [&](const Escape& e) { return e.function == function; });
  if (escape == std::end(kEscapes)) {
    SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  int lines = escape->lines;
  int result = escape->flow
                   ? Host().tcflow(port->fd(), static_cast<int>(escape->request))
                   : Host().ioctl(port->fd(), escape->request, lines != 0 ? &lines : nullptr);
  return result == 0 ? kTrue : FailWithErrno(errno);
}

}  // namespace ce
