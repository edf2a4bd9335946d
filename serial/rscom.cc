// The channel over the core services' communications calls. Deadlines compare tick counts by
// their difference, so they hold across the 32-bit wrap. Where the device's channel lost bytes
// or blocked for ever (a short write, a read time-out of 0, a time-out lost by a recovery) this
// one fails or returns instead, as its callers expect.
#include "serial/rscom.h"

#include <cstring>

#include "codepage/wide_string.h"
#include "platform/ce/last_error.h"
#include "platform/ce/system_error.h"
#include "platform/ce/threads.h"
#include "platform/ce/tick_count.h"
#include "runtime/absorb_exceptions.h"
#include "serial/virtual_input.h"
#include "threads/critical_section.h"

namespace {

// Milliseconds, like the waits below. As a total per WriteFile call it does not scale with the
// number of bytes.
constexpr ce::DWORD kWriteTotalTimeout = 1000;
constexpr ce::DWORD kReopenCloseWait = 3000;
constexpr ce::DWORD kReopenSettleWait = 1000;
constexpr ce::DWORD kPurgeRetryWait = 100;
constexpr ce::DWORD kVirtualPollWait = 100;
// Read reserves this much beyond its maximum.
constexpr int32_t kReadSlack = 10;

// Whether the tick count has reached `deadline`, across the wrap.
bool Reached(ce::DWORD deadline) {
  // The unsigned difference read as signed is negative before the deadline. With deadline 0x10 and
  // tick 0xFFFFFFF0 it is -32, so not reached. This holds while the two lie less than 2^31 ms
  // apart.
  return static_cast<int32_t>(ce::GetTickCount() - deadline) >= 0;
}

// The device name "COMn:" of a port (0 = COM1), as the UTF-16 text the system call takes.
TWideString DeviceName(int32_t port) {
  DString name;
  // The addition is done in 64 bits, so even the largest int32_t port number cannot overflow.
  name.Printf("COM%lld:", static_cast<long long>(port) + 1);
  return TWideString(name.Text(), -1, 0);
}

}  // namespace

TRscombase::TRscombase() = default;

TRscombase::~TRscombase() {
  if (IsOpen()) Close();
}

bool TRscombase::Open(int32_t port, uint32_t baudRate, bool throwOnError) {
  if (IsOpen()) throw TXErrorRScom(TXErrorRScom::kAlreadyOpen);
  if (port == kNoPort) return false;
  // No handle is set for the virtual port, so IsOpen stays false and the other methods recognise
  // it by port_ instead.
  if (port == kVirtualPort) {
    port_ = port;
    return true;
  }
  TWideString name = DeviceName(port);
  handle_ = ce::CreateFileW(name.Text(), ce::kGenericRead | ce::kGenericWrite, 0, nullptr,
                            ce::kOpenExisting, 0, nullptr);
  // Set before the handle is checked, so a failed Open of COM3 or above marks the channel too.
  if (port >= 2) highPort_ = 1;
  // CreateFileW signals failure with a non-null value. It is turned into null because IsOpen tests
  // only for null.
  if (handle_ == nullptr || handle_ == ce::InvalidHandleValue()) {
    handle_ = nullptr;
    if (throwOnError) throw TXErrorRScom(TXErrorRScom::kCannotOpen);
    return false;
  }
  // Must precede the setup calls, which look at port_ to decide whether there is a device to
  // configure.
  port_ = port;
  SetupBuffers();
  if (!SetLine(baudRate)) {
    // CheckSystemCall closes the port and throws, so the lines below run only for callers that
    // want false.
    if (throwOnError) CheckSystemCall(false, "SetCommState");
    // Closing makes system calls that may replace the last error, so it is saved and put back for
    // the caller to read.
    ce::DWORD error = ce::GetLastError();
    Close();
    ce::SetLastError(error);
    return false;
  }
  SetTimeouts(throwOnError);
  return true;
}

// The line as 8N1 without flow control, and whether the device took it: a rate or a setting
// the device cannot make fails here rather than leaving the line at some other speed.
bool TRscombase::SetLine(uint32_t baudRate) {
  if (port_ == kVirtualPort) return true;
  // Kept for Reopen, which opens the port again at this rate.
  baudRate_ = baudRate;
  ce::DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = baudRate;
  dcb.ByteSize = 8;
  dcb.Parity = ce::kNoParity;
  dcb.StopBits = ce::kOneStopBit;
  dcb.flags = ce::kDcbBinary | ce::kDcbTxContinueOnXoff;  // DTR and RTS control disabled
  if (ce::SetCommState(handle_, &dcb) == 0) return false;
  // A successful SetCommState is not taken as proof: the settings are read back and compared with
  // those requested.
  ce::DCB actual{};
  if (ce::GetCommState(handle_, &actual) == 0) return false;
  if (actual.BaudRate != baudRate || actual.ByteSize != 8 || actual.Parity != ce::kNoParity ||
      actual.StopBits != ce::kOneStopBit ||
      (actual.flags & (ce::kDcbOutxCtsFlow | ce::kDcbOutX | ce::kDcbInX)) != 0) {
    // Both system calls succeeded, so the mismatch needs an error number of its own for the caller
    // to report.
    ce::SetLastError(ce::kErrorInvalidParameter);
    return false;
  }
  return true;
}

void TRscombase::SetTimeouts(bool checked) {
  if (port_ == kVirtualPort) return;
  bool got = ce::GetCommTimeouts(handle_, &timeouts_) != 0;
  if (checked) CheckSystemCall(got, "GetCommTimeOuts");
  // Every field of the record is overwritten from here, so the values just fetched do not survive.
  // The read total stays 0 until SetReadTimeout, which Read calls before its first ReadFile.
  timeouts_.ReadIntervalTimeout = intervalTimeout_;
  timeouts_.ReadTotalTimeoutMultiplier = 0;
  timeouts_.ReadTotalTimeoutConstant = 0;
  timeouts_.WriteTotalTimeoutMultiplier = 0;
  timeouts_.WriteTotalTimeoutConstant = kWriteTotalTimeout;
  bool set = InstallTimeouts();
  if (checked) CheckSystemCall(set, "SetCommTimeOuts");
}

bool TRscombase::InstallTimeouts() {
  return ce::SetCommTimeouts(handle_, &timeouts_) != 0;
}

void TRscombase::SetReadTimeout(int32_t milliseconds) {
  ce::DWORD total = milliseconds < 0 ? 0 : static_cast<ce::DWORD>(milliseconds);
  // A total of 0 would wait for the first byte for ever; the platform's "return what is
  // queued" record is installed instead.
  auto store = [&] {
    timeouts_.ReadTotalTimeoutConstant = total;
    timeouts_.ReadIntervalTimeout = total == 0 ? ce::kMaxDword : intervalTimeout_;
  };
  store();
  if (!IsOpen() || port_ == kVirtualPort) return;
  if (InstallTimeouts()) return;
  // Takes at least 4 s, and throws if the port cannot be opened again. A second failure to install
  // the record then closes the port and throws.
  Reopen();
  store();  // the reopened port has the default record
  CheckSystemCall(InstallTimeouts(), "SetCommTimeOuts2");
}

void TRscombase::SetIntervalTimeout(uint32_t milliseconds) {
  // Only stored; it reaches the device with the next installed record, normally at the next Read.
  // A read with time-out 0 overrides it in the record but leaves this member for later reads.
  intervalTimeout_ = milliseconds;
  timeouts_.ReadIntervalTimeout = milliseconds;
}

void TRscombase::CheckSystemCall(bool succeeded, const char* context) {
  if (succeeded || closing_) return;
  closing_ = true;
  // Taken before Close, whose own calls could overwrite the number being reported.
  ce::DWORD error = ce::GetLastError();
  try {
    Close();
  } catch (...) {
    // The failure being reported matters more than one met while closing.
  }
  closing_ = false;
  throw TXErrorRScom(TXErrorRScom::kSystemCall, context, error);
}

bool TRscombase::Close() {
  if (!IsOpen()) return false;
  Purge(false);
  bool closed = ce::CloseHandle(handle_) != 0;
  // Cleared even if CloseHandle failed, so the handle is not closed twice. port_ and baudRate_
  // stay, since Reopen needs them.
  handle_ = nullptr;
  return closed;
}

void TRscombase::Reopen() {
  Close();
  ce::Sleep(kReopenCloseWait);
  Open(port_, baudRate_, true);
  ce::Sleep(kReopenSettleWait);
  Purge(false);
}

// The clears drop queued bytes; the aborts end reads and writes in progress on another thread.
// With throwOnError the first failure closes the port and skips the remaining steps; without it
// all of them are attempted.
void TRscombase::Purge(bool throwOnError) {
  if (port_ == kVirtualPort) return;
  auto check = [&](bool succeeded, const char* context) {
    if (throwOnError) CheckSystemCall(succeeded, context);
  };
  bool cleared = ce::PurgeComm(handle_, ce::kPurgeTxClear) != 0;
  if (!cleared) {
    ce::Sleep(kPurgeRetryWait);
    cleared = ce::PurgeComm(handle_, ce::kPurgeTxClear) != 0;
  }
  check(cleared, "PurgeComm 1");
  check(ce::PurgeComm(handle_, ce::kPurgeRxClear) != 0, "PurgeComm 2");
  check(ce::PurgeComm(handle_, ce::kPurgeTxAbort) != 0, "PurgeComm 3");
  check(ce::PurgeComm(handle_, ce::kPurgeRxAbort) != 0, "PurgeComm 4");
}

void TRscombase::SetupBuffers() {
  // The result is ignored, so a device that refuses these queue sizes can still be opened.
  if (port_ != kVirtualPort) ce::SetupComm(handle_, bufferSize_, kBufferSize);
}

void TRscombase::PrepareOutput(DString& out, const char* data, int32_t length) {
  // Must come before the strlen below, which would otherwise read a null pointer when the length
  // is negative.
  if (data == nullptr) length = 0;
  if (length < 0) length = static_cast<int32_t>(std::strlen(data));
  char* bytes = out.GetBuffer(length);
  if (length > 0) std::memcpy(bytes, data, static_cast<size_t>(length));
  bytes[length] = '\0';
}

bool TRscombase::Write(const char* data, int32_t length, bool throwOnError) {
  // The virtual port gets past this check, but it has no handle, so WriteFile fails and the caller
  // sees a transmit error.
  if (!IsOpen() && port_ != kVirtualPort) throw TXErrorRScom(TXErrorRScom::kPortClosed);
  DString prepared;
  PrepareOutput(prepared, data, length);
  // Measured on the prepared text, so whatever a derived PrepareOutput adds is counted.
  if (length < 0) length = prepared.Length();
  if (length < 1) return true;
  ce::DWORD written = 0;
  bool sent = ce::WriteFile(handle_, prepared.Text(), static_cast<ce::DWORD>(length), &written,
                            nullptr) != 0;
  // WriteFile can succeed with fewer bytes than asked when its time-out runs out, hence the
  // comparison of counts.
  if (sent && written != static_cast<ce::DWORD>(length)) {
    // The write time-out expired with bytes still to go.
    sent = false;
    ce::SetLastError(ce::kErrorTimeout);
  }
  if (sent) return true;
  if (throwOnError) throw TXErrorRScom(TXErrorRScom::kTransmit, "", ce::GetLastError());
  return false;
}

// The error is passed in because some failures, such as a maximum too large to hold, involve no
// system call.
int32_t TRscombase::FailRead(bool throwOnError, ce::DWORD error) {
  if (throwOnError) throw TXErrorRScom(TXErrorRScom::kReceive, "", error);
  return -1;
}

int32_t TRscombase::Read(int32_t timeoutMs, DString& out, int32_t maximum, bool throwOnError) {
  if (port_ == kVirtualPort) return ReadVirtual(timeoutMs, out);
  if (!IsOpen()) throw TXErrorRScom(TXErrorRScom::kPortClosed);
  if (timeoutMs < 0) timeoutMs = 0;
  SetReadTimeout(timeoutMs);
  if (maximum < 0) maximum = static_cast<int32_t>(bufferSize_);
  // Keeps the sum passed to GetBuffer below from overflowing int32_t.
  if (maximum > INT32_MAX - kReadSlack) return FailRead(throwOnError, ce::kErrorNotEnoughMemory);
  char* buffer = nullptr;
  try {
    buffer = out.GetBuffer(maximum + kReadSlack - 2);
  } catch (char*) {
    // The string cannot hold that much: the read fails as a read does.
    return FailRead(throwOnError, ce::kErrorNotEnoughMemory);
  }
  // Started after SetReadTimeout, so the seconds a reopening may take are not charged to the read.
  const ce::DWORD deadline = ce::GetTickCount() + static_cast<ce::DWORD>(timeoutMs);
  readPasses_ = 0;
  int32_t total = 0;
  bool succeeded = true;
  for (;;) {
    ce::DWORD count = 0;
    succeeded = ce::ReadFile(handle_, buffer + total, static_cast<ce::DWORD>(maximum - total),
                             &count, nullptr) != 0;
    if (count > static_cast<ce::DWORD>(maximum - total)) {
      succeeded = false;
      count = 0;
      out.Empty();
    }
    total += static_cast<int32_t>(count);
    ++readPasses_;
    // With a time-out of 0 the deadline has already been reached here, so exactly one pass is
    // made.
    if (!succeeded || total >= maximum || Reached(deadline) || maximum < 1) break;
    // A pass can end early on a gap between bytes; more may gather in the queue during this pause
    // before the next pass appends them at buffer + total.
    ce::Sleep(static_cast<ce::DWORD>(timeoutMs / 2));
  }
  buffer[total] = '\0';
  if (!succeeded) return FailRead(throwOnError, ce::GetLastError());
  return total;
}

// Hands over the whole unread text at once; the caller's maximum does not apply. The text is
// checked before the clock, so a wait of 0 still takes what is there.
int32_t TRscombase::ReadVirtual(int32_t timeoutMs, DString& out) {
  const ce::DWORD start = ce::GetTickCount();
  const ce::DWORD wait = timeoutMs < 0 ? 0 : static_cast<ce::DWORD>(timeoutMs);
  for (;;) {
    {
      // Held for one look only. Sleeping with the lock would keep PutVirtualInput from ever
      // supplying the awaited text.
      TLockGuard guard(&g_virtualInputLock.Get());
      DString& text = g_virtualInputText.Get();
      if (!text.IsEmpty()) {
        out.Assign(text);
        text.Empty();
        return out.Length();
      }
    }
    // Elapsed time is checked between 100 ms sleeps, so a wait of 250 ends at about 300.
    if (ce::GetTickCount() - start >= wait) return 0;
    ce::Sleep(kVirtualPollWait);
  }
}

int32_t TRscombase::Transact(const char* data, DString& out, int32_t timeoutMs, int32_t dataLength,
                             int32_t maximum) {
  // Drops leftover bytes that would be taken for the answer. On a closed channel this step fails
  // first, giving a system call error rather than the closed-port one.
  Purge(true);
  Write(data, dataLength, true);
  return Read(timeoutMs, out, maximum, true);
}

ce::BOOL TRscombase::Escape(ce::DWORD function) {
  return ce::EscapeCommFunction(handle_, function);
}

bool TRscombase::PortAvailable(int32_t port) {
  struct Probe {
    int32_t port;
    bool available;
  } probe{port, false};
  // The callback is a plain function pointer, so port and result travel through the Probe.
  // `available` starts false and stays so if Open throws.
  RunAbsorbingExceptions(
      [](void* context) {
        auto* p = static_cast<Probe*>(context);
        TRscombase channel;
        p->available = channel.Open(p->port, 9600, false);
        channel.Close();
      },
      &probe);
  return probe.available;
}

bool TRscombase::PutVirtualInput(const char* text) {
  TLockGuard guard(&g_virtualInputLock.Get());
  DString& unread = g_virtualInputText.Get();
  size_t length = text == nullptr ? 0 : std::strlen(text);
  // Subtracting cannot wrap because this check keeps the unread text within kBufferSize. With
  // 25499 bytes unread there is room for one more: "bc" is refused, "b" fits.
  if (length > kBufferSize - static_cast<size_t>(unread.Length())) return false;
  unread.AppendText(text);
  return true;
}

void TRscombase::ClearVirtualInput() {
  TLockGuard guard(&g_virtualInputLock.Get());
  g_virtualInputText.Get().Free();
}
