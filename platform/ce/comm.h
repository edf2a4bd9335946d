// Serial communications of the core services over termios: "COMn:" opens the device the
// profile maps to the port (serial.comN, default /dev/ttyS(n-1)), in raw mode so every byte
// value passes unchanged, with exclusive access. ReadFile and WriteFile follow the
// communications time-out record as the platform defines it; PurgeComm flushes the queues and
// wakes calls blocked on another thread.
#pragma once

#include "platform/ce/handle.h"
#include "platform/ce/types.h"

namespace ce {

inline constexpr DWORD kGenericRead = 0x80000000u;
inline constexpr DWORD kGenericWrite = 0x40000000u;
inline constexpr DWORD kOpenExisting = 3;
inline constexpr DWORD kMaxDword = 0xFFFFFFFFu;

// Opens "COMn:" (n from 1, any number of digits, the colon optional) for reading and writing.
// Fails with file not found for other names or a missing device, access denied when another
// handle has the port.
HANDLE CreateFileW(const WCHAR* name, DWORD access, DWORD shareMode, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile);

// The device control record (28 bytes). The flag word holds the platform's bit fields.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD flags;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
static_assert(sizeof(DCB) == 28);

inline constexpr DWORD kDcbBinary = 1u << 0;
inline constexpr DWORD kDcbParity = 1u << 1;
inline constexpr DWORD kDcbOutxCtsFlow = 1u << 2;
inline constexpr DWORD kDcbOutxDsrFlow = 1u << 3;
inline constexpr int kDcbDtrControlShift = 4;  // 2 bits: 0 disable, 1 enable, 2 handshake
inline constexpr DWORD kDcbDsrSensitivity = 1u << 6;
inline constexpr DWORD kDcbTxContinueOnXoff = 1u << 7;
inline constexpr DWORD kDcbOutX = 1u << 8;
inline constexpr DWORD kDcbInX = 1u << 9;
inline constexpr DWORD kDcbErrorChar = 1u << 10;
inline constexpr DWORD kDcbNull = 1u << 11;
inline constexpr int kDcbRtsControlShift = 12;  // 2 bits: 0 disable, 1 enable, 2 handshake
inline constexpr DWORD kDcbAbortOnError = 1u << 14;

inline constexpr BYTE kNoParity = 0, kOddParity = 1, kEvenParity = 2, kMarkParity = 3,
                      kSpaceParity = 4;
inline constexpr BYTE kOneStopBit = 0, kOne5StopBits = 1, kTwoStopBits = 2;

// Applies baud rate (a rate termios knows), 5..8 data bits, parity, stop bits and flow control;
// anything the host cannot set fails with invalid parameter and changes nothing. DTR and RTS
// follow their control fields where the device has modem lines.
BOOL SetCommState(HANDLE port, DCB* dcb);
// The settings as the device has them now.
BOOL GetCommState(HANDLE port, DCB* dcb);
// Queue sizes are the host driver's; the call only checks the handle.
BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);

// The communications time-out record, all in milliseconds.
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);

inline constexpr DWORD kPurgeTxAbort = 1;
inline constexpr DWORD kPurgeRxAbort = 2;
inline constexpr DWORD kPurgeTxClear = 4;
inline constexpr DWORD kPurgeRxClear = 8;
// Clears the queues and ends the reads (RXABORT) or writes (TXABORT) in progress on other
// threads; those fail with operation aborted after returning what they had transferred.
BOOL PurgeComm(HANDLE port, DWORD flags);

// Reads up to `size` bytes under the time-out record:
// - interval MAXDWORD, both read totals 0: returns at once with what is queued (maybe nothing);
// - interval MAXDWORD, multiplier MAXDWORD, constant between: returns at once when bytes are
//   queued, else with the first bytes to arrive, or nothing after the constant;
// - otherwise the total time-out (multiplier x size + constant, none when both are 0) runs from
//   the call, and the interval time-out (none when 0) from each byte received after the first;
//   the call returns when `size` bytes have come or either time-out expires.
// A time-out is success with the bytes read. A hang-up or an unplugged device fails at once
// with device removed.
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void* overlapped);
// Writes under the write total time-out (multiplier x size + constant, none when both are 0);
// on expiry the call succeeds with the count written so far.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written, void* overlapped);

inline constexpr DWORD kSetXoff = 1, kSetXon = 2, kSetRts = 3, kClrRts = 4, kSetDtr = 5,
                       kClrDtr = 6, kSetBreak = 8, kClrBreak = 9;
BOOL EscapeCommFunction(HANDLE port, DWORD function);

}  // namespace ce
