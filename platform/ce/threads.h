// Threads and synchronisation of the core services over pthreads and the monotonic clock:
// recursive critical sections used in place, events, threads with CE priorities 0 (time-critical)
// .. 7 (idle), WaitForSingleObject, Sleep (which honours the test clock), and the process's owner
// value.
#pragma once

#include <pthread.h>

#include "platform/ce/handle.h"
#include "platform/ce/kernel_object.h"
#include "platform/ce/types.h"

namespace ce {

// ---- Critical sections: recursive, owned by the thread that entered them ----
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// ---- Events ----
inline constexpr DWORD kEventPulse = 1;
inline constexpr DWORD kEventReset = 2;
inline constexpr DWORD kEventSet = 3;
// An auto-reset event releases one waiter per set and returns to not signalled; a manual-reset
// event stays signalled until reset. Names are not supported (a named event fails).
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const WCHAR* name);
BOOL EventModify(HANDLE event, DWORD function);

// Waits on an event or a thread (signalled once it has ended): kWaitObject0, kWaitTimeout, or
// kWaitFailed with the last error. kInfinite waits for ever.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// ---- Threads ----
using ThreadStart = DWORD (*)(void* parameter);
inline constexpr int kThreadPriorityTimeCritical = 0;
inline constexpr int kThreadPriorityNormal = 3;
inline constexpr int kThreadPriorityIdle = 7;

// A stack size of 0 takes the host's default; smaller sizes than the host allows are raised to
// its minimum. `threadId` (when not null) receives the new thread's identifier.
HANDLE CreateThread(void* security, DWORD stackSize, ThreadStart start, void* parameter,
                    DWORD flags, DWORD* threadId);
// Ends the calling thread with `exitCode`: the stack unwinds, running the destructors on it.
[[noreturn]] void ExitThread(DWORD exitCode);
// The pseudo-handle 65 that names the calling thread in priority calls.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
inline constexpr DWORD kStillActive = 259;
// Priorities are kept per thread (0..7); the host scheduler is not changed.
int GetThreadPriority(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);

// Sleeps `milliseconds` on the monotonic clock; under the test clock it moves the clock instead
// and only yields. kInfinite sleeps for ever.
void Sleep(DWORD milliseconds);

// Raises a software exception for a debugger. No debugger is attached on the host, so the
// exception is recorded in the journal and absorbed, as it is on the device without one.
void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const uintptr_t* arguments);

// The core library's service known by its ordinal 2528. With `kind` 8 it answers the owner value
// of the calling process: one value that stays the same for the process's whole life.
DWORD ProcessOwnerValue(DWORD kind, DWORD a, DWORD b, DWORD c);

}  // namespace ce
