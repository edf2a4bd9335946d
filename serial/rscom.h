// TRscombase: a blocking serial port channel. It opens a numbered COM port (0 = COM1) at 8 data
// bits, no parity, one stop bit and no flow control; writes bytes; reads answers into a DString
// under a time-out; purges the queues; and runs write-then-read exchanges. Port failures throw
// TXErrorRScom, or give false / -1 where the caller passes throwOnError = false; an operation on
// a closed port and an Open of an open channel throw whatever that flag says.
//
// The virtual port (kVirtualPort) has no device: its reads take the text other parts of the
// program put with PutVirtualInput. The channel takes no lock of its own: one thread uses a
// channel at a time, except that another thread may call Purge to end a read or write blocked
// on the port (it then fails as a failed read or write does).
#pragma once

#include <cstdint>

#include "platform/ce/comm.h"
#include "serial/rscom_error.h"
#include "strings/dstring.h"

class TRscombase {
 public:
  static constexpr int32_t kNoPort = -100;  // what the port field holds before an Open
  static constexpr int32_t kVirtualPort = -104;
  static constexpr uint32_t kBufferSize = 25500;
  static constexpr uint32_t kDefaultIntervalTimeout = 40;

  TRscombase();
  virtual ~TRscombase();
  TRscombase(const TRscombase&) = delete;
  TRscombase& operator=(const TRscombase&) = delete;

  // Opens COM<port + 1>: at `baudRate`, with the line settings checked and the time-outs set.
  // kNoPort gives false; kVirtualPort is stored and true. False (or code 1 / 2 thrown) when the
  // port cannot be opened or refuses the settings; the port is closed again then.
  bool Open(int32_t port, uint32_t baudRate, bool throwOnError);
  // Purges and closes the port; false when it was not open.
  bool Close();
  // Close, wait 3 s, Open again (throwing on failure), wait 1 s, purge.
  void Reopen();
  bool IsOpen() const { return handle_ != nullptr; }

  // Sends every byte of `data` (a negative length: up to its NUL) within the write time-out;
  // a length below 1 sends nothing and succeeds. Fails with code 5 / false when not every byte
  // went out.
  bool Write(const char* data, int32_t length, bool throwOnError);
  // Reads into `out` until `maximum` bytes (negative: the buffer size) have come or
  // `timeoutMs` has passed; a time-out of 0 takes only what is queued. Returns the count (a
  // received NUL ends `out`'s text early, the count still covers every byte), or -1 / code 3
  // thrown when the port fails or `maximum` cannot be held.
  int32_t Read(int32_t timeoutMs, DString& out, int32_t maximum, bool throwOnError);
  // Purge, Write and Read, all throwing.
  int32_t Transact(const char* data, DString& out, int32_t timeoutMs, int32_t dataLength,
                   int32_t maximum);
  void Purge(bool throwOnError);

  // The read total time-out for the next reads; on a closed channel only stored.
  void SetReadTimeout(int32_t milliseconds);
  void SetIntervalTimeout(uint32_t milliseconds);
  // A modem-line or break function (ce::kSetDtr, ...) on the open port.
  ce::BOOL Escape(ce::DWORD function);

  int32_t port() const { return port_; }
  uint32_t baudRate() const { return baudRate_; }
  uint32_t readPasses() const { return readPasses_; }
  // Set by Open for COM3 and up.
  bool highPort() const { return highPort_ != 0; }
  const ce::COMMTIMEOUTS& timeouts() const { return timeouts_; }

  // Whether a channel could open the port now (any failure counts as no).
  static bool PortAvailable(int32_t port);
  // Appends `text` to the virtual port's unread text; false, with nothing added, when the
  // result would exceed kBufferSize bytes.
  static bool PutVirtualInput(const char* text);
  // Empties the unread text and releases its storage.
  static void ClearVirtualInput();

 protected:
  // Sizes the port's queues (not on the virtual port).
  virtual void SetupBuffers();
  // Builds the bytes Write sends: `length` bytes of `data` (negative: up to its NUL), terminated.
  // A derived channel may add framing.
  virtual void PrepareOutput(DString& out, const char* data, int32_t length);

 private:
  bool SetLine(uint32_t baudRate);
  void SetTimeouts(bool checked);
  bool InstallTimeouts();
  // Throws code 2 with `context` and the last error, after closing the port, when the call
  // failed; nothing while this channel is closing for such a failure.
  void CheckSystemCall(bool succeeded, const char* context);
  int32_t ReadVirtual(int32_t timeoutMs, DString& out);
  int32_t FailRead(bool throwOnError, ce::DWORD error);

  uint32_t readPasses_ = 0;
  ce::HANDLE handle_ = nullptr;
  int32_t port_ = kNoPort;
  uint32_t baudRate_ = 0;
  uint32_t bufferSize_ = kBufferSize;
  ce::COMMTIMEOUTS timeouts_{};
  uint32_t intervalTimeout_ = kDefaultIntervalTimeout;
  uint8_t highPort_ = 0;
  bool closing_ = false;
};
