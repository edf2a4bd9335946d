// Events and threads are kernel objects in the handle table; a thread's object is shared with
// the thread itself, so its handle may be closed (and its creator gone) while it still runs.
// Waits use the monotonic clock through the standard library's timed waits; threads are started
// through the table of host calls.
#include "platform/ce/threads.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ce/last_error.h"
#include "platform/ce/system_error.h"
#include "platform/device/device.h"
#include "platform/host/host_calls.h"

namespace ce {
namespace {

// Waits on `cv` until `ready()` or the time-out; returns whether `ready()` held.
template <class Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD milliseconds,
             Ready ready) {
  // Handled apart because the timed wait would take the number as a finite duration.
  if (milliseconds == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  // The condition is tested before blocking and once more at the deadline, so a time-out of 0 is a
  // plain poll and a signal that arrives just in time still counts.
  return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

// A waiter is released by either of two things: the lasting flag signalled_, or a change of the
// pulse counter since it began to wait. All fields that change are guarded by mutex_.
class Event : public KernelObject {
 public:
  Event(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // Remembering the counter ties a pulse to the threads already waiting. If it is 4 on entry, a
    // pulse makes it 5 and 5 != 4 releases this waiter; a thread that arrives afterwards remembers
    // 5 and blocks.
    uint64_t pulse = pulses_;
    ++waiting_;
    bool woken = WaitFor(cv_, lock, milliseconds, [&] { return signalled_ || pulses_ != pulse; });
    --waiting_;
    if (!woken) return kWaitTimeout;
    // The signal is consumed under the same lock that saw it, so one set of an auto-reset event
    // cannot release two waiters.
    if (signalled_ && !manualReset_) signalled_ = false;
    return kWaitObject0;
  }

  void Modify(DWORD function) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (function == kEventSet) signalled_ = true;
    if (function == kEventReset) signalled_ = false;
    // With nobody waiting a pulse must leave no trace; otherwise an auto-reset event would stay
    // signalled for the next thread to come.
    if (function == kEventPulse && waiting_ > 0) {
      // An auto-reset pulse releases one waiter (the first to take the signal), a manual-reset
      // pulse every waiter; either way the event ends up not signalled.
      if (manualReset_) {
        ++pulses_;
      } else {
        signalled_ = true;
      }
    }
    // One wake-up is enough for auto-reset, since the first waiter to run clears the flag and
    // others would only go back to sleep.
    if (function == kEventSet || function == kEventPulse) {
      if (manualReset_) {
        cv_.notify_all();
      } else {
        cv_.notify_one();
      }
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  const bool manualReset_;
  bool signalled_;
  uint64_t pulses_ = 0;
  int waiting_ = 0;
};

// Identifiers step by 4: the first thread object gets 0x100, the next 0x104.
std::atomic<DWORD> g_nextThreadId{0x100};

// Ending is recorded in done_, which is never cleared, so a wait that starts after the thread has
// ended returns at once.
class Thread : public KernelObject {
 public:
  Thread() : id_(g_nextThreadId.fetch_add(4)) {}

  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> lock(mutex_);
    return WaitFor(cv_, lock, milliseconds, [&] { return done_; }) ? kWaitObject0 : kWaitTimeout;
  }

  void Finish(DWORD exitCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    exitCode_ = exitCode;
    cv_.notify_all();
  }

  // A thread that ended with the code 259 reads the same as one still running; only a wait tells
  // them apart.
  DWORD ExitCode() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_ ? exitCode_ : kStillActive;
  }

  DWORD id() const { return id_; }
  std::atomic<int> priority{kThreadPriorityNormal};

 private:
  const DWORD id_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  DWORD exitCode_ = kStillActive;
};

// The calling thread's object: set by the start routine for threads made by CreateThread, made
// on first use for any other thread (the main thread, the host's own threads).
thread_local std::shared_ptr<Thread> t_self;
// Carries the exit code from RunThread or ExitThread to the guard that marks the thread's object
// ended.
thread_local DWORD t_exitCode = 0;

Thread& Self() {
  if (!t_self) t_self = std::make_shared<Thread>();
  return *t_self;
}

constexpr uintptr_t kCurrentThreadPseudoHandle = 65;

// The pseudo-handle means whichever thread makes the call, so it is resolved before the table
// lookup. Self() runs first because t_self is still empty in a thread that has not needed its
// object yet. An unknown handle gives null.
std::shared_ptr<Thread> ThreadOf(HANDLE handle) {
  if (reinterpret_cast<uintptr_t>(handle) == kCurrentThreadPseudoHandle) {
    Self();
    return t_self;
  }
  return FindObjectAs<Thread>(handle);
}

// Lives on the heap because CreateThread may return before the new thread has read it.
struct StartRecord {
  std::shared_ptr<Thread> thread;
  ThreadStart start;
  void* parameter;
};

// The thread marks its object ended however it leaves: by returning, or by ExitThread, whose
// unwinding runs this guard's destructor.
struct FinishOnExit {
  Thread& thread;
  ~FinishOnExit() { thread.Finish(t_exitCode); }
};

void* RunThread(void* raw) {
  std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(raw));
  // Must be set before the start routine runs; otherwise Self() would make a second object, with
  // another identifier than the one CreateThread reported.
  t_self = record->thread;
  // Declared after the record so that it is destroyed before it, while its reference to the thread
  // object still holds.
  FinishOnExit finish{*record->thread};
  t_exitCode = record->start(record->parameter);
  return nullptr;
}

std::string Arg(const void* pointer) {
  return sim::HexArg(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)));
}

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  sim::BeginCall("InitializeCriticalSection", "");
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // A recursive mutex lets the owner enter again instead of blocking on itself; each successful
  // enter then needs its own leave.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  sim::BeginCall("DeleteCriticalSection", "");
  pthread_mutex_destroy(&section->mutex);
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
  sim::BeginCall("EnterCriticalSection", "");
  pthread_mutex_lock(&section->mutex);
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  sim::BeginCall("TryEnterCriticalSection", "");
  // A trylock by the thread that already owns the section succeeds and counts as one more enter.
  return pthread_mutex_trylock(&section->mutex) == 0 ? kTrue : kFalse;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
  sim::BeginCall("LeaveCriticalSection", "");
  pthread_mutex_unlock(&section->mutex);
}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, const WCHAR* name) {
  if (sim::BeginCall("CreateEventW", std::string(manualReset ? "manual" : "auto") + ", " +
                                         (initialState ? "set" : "not set"))) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  if (name != nullptr) {
    SetLastError(kErrorNotSupported);
    return nullptr;
  }
  return RegisterObject(std::make_shared<Event>(manualReset != 0, initialState != 0));
}

BOOL EventModify(HANDLE event, DWORD function) {
  if (sim::BeginCall("EventModify", Arg(event) + ", " + std::to_string(function))) {
    SetLastError(kErrorGenFailure);
    return kFalse;
  }
  auto object = FindObjectAs<Event>(event);
  // Functions 1 to 3 are accepted. A bad handle is reported ahead of a bad function, so 0 or 4
  // gives invalid parameter only on a real event.
  if (!object || function < kEventPulse || function > kEventSet) {
    SetLastError(object ? kErrorInvalidParameter : kErrorInvalidHandle);
    return kFalse;
  }
  object->Modify(function);
  return kTrue;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  if (sim::BeginCall("WaitForSingleObject", Arg(object) + ", " + std::to_string(milliseconds))) {
    SetLastError(kErrorGenFailure);
    return kWaitFailed;
  }
  auto found = FindObject(object);
  if (!found) {
    SetLastError(kErrorInvalidHandle);
    return kWaitFailed;
  }
  // Event and Thread each bring their own Wait, so no case by type is needed here.
  return found->Wait(milliseconds);
}

HANDLE CreateThread(void*, DWORD stackSize, ThreadStart start, void* parameter, DWORD,
                    DWORD* threadId) {
  if (sim::BeginCall("CreateThread", std::to_string(stackSize)) || start == nullptr) {
    SetLastError(start == nullptr ? kErrorInvalidParameter : kErrorNotEnoughMemory);
    return nullptr;
  }
  auto thread = std::make_shared<Thread>();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Nobody joins these threads: their end is reported through the Thread object, and the host
  // frees their resources by itself.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize != 0) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = std::max<size_t>(stackSize, static_cast<size_t>(PTHREAD_STACK_MIN));
    // Rounds up to whole pages, which some hosts demand. With 4096-byte pages and a minimum of
    // 16384, a request for 20000 becomes 5 pages, 20480 bytes, and one for 1000 becomes 16384.
    pthread_attr_setstacksize(&attributes, (size + page - 1) / page * page);
  }
  auto record = std::make_unique<StartRecord>(StartRecord{thread, start, parameter});
  pthread_t host;
  int error = Host().pthread_create(&host, &attributes, RunThread, record.get());
  pthread_attr_destroy(&attributes);
  // pthread_create returns its error number instead of setting errno. EAGAIN, for example, has no
  // entry in the translation and becomes 31. The record is still owned here, so returning frees
  // it.
  if (error != 0) {
    SetLastErrorFromErrno(error);
    return nullptr;
  }
  record.release();  // the new thread owns it now
  if (threadId != nullptr) *threadId = thread->id();
  // The new thread may have ended by now; the handle still works, because the object keeps the
  // result.
  return RegisterObject(std::move(thread));
}

void ExitThread(DWORD exitCode) {
  sim::BeginCall("ExitThread", std::to_string(exitCode));
  // Set before pthread_exit, since the guard reads it while the stack unwinds.
  t_exitCode = exitCode;
  pthread_exit(nullptr);
}

HANDLE GetCurrentThread() {
  return reinterpret_cast<HANDLE>(kCurrentThreadPseudoHandle);
}

DWORD GetCurrentThreadId() {
  return Self().id();
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
  auto thread = ThreadOf(handle);
  if (!thread || exitCode == nullptr) {
    SetLastError(thread ? kErrorInvalidParameter : kErrorInvalidHandle);
    return kFalse;
  }
  *exitCode = thread->ExitCode();
  return kTrue;
}

int GetThreadPriority(HANDLE handle) {
  sim::BeginCall("GetThreadPriority", Arg(handle));
  auto thread = ThreadOf(handle);
  if (!thread) {
    SetLastError(kErrorInvalidHandle);
    return 0x7FFFFFFF;  // the platform's THREAD_PRIORITY_ERROR_RETURN
  }
  return thread->priority.load();
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
  if (sim::BeginCall("SetThreadPriority", Arg(handle) + ", " + std::to_string(priority))) {
    SetLastError(kErrorGenFailure);
    return kFalse;
  }
  auto thread = ThreadOf(handle);
  // Lower numbers are more urgent: 0 to 7 are accepted, while -1 and 8 are refused and leave the
  // old priority in place.
  if (!thread || priority < kThreadPriorityTimeCritical || priority > kThreadPriorityIdle) {
    SetLastError(thread ? kErrorInvalidParameter : kErrorInvalidHandle);
    return kFalse;
  }
  thread->priority.store(priority);
  return kTrue;
}

void Sleep(DWORD milliseconds) {
  sim::BeginCall("Sleep", std::to_string(milliseconds));
  // When the test clock takes the sleep, the yield still gives other threads a chance to run, and
  // no real time is waited.
  if (sim::SleepOnTestClock(milliseconds)) {
    std::this_thread::yield();
    return;
  }
  if (milliseconds == kInfinite) {
    // pause() returns after a handled signal, so a single call would not sleep for ever.
    for (;;) pause();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const uintptr_t*) {
  sim::BeginCall("RaiseException", sim::HexArg(code) + ", " + std::to_string(flags) + ", " +
                                       std::to_string(argumentCount));
}

DWORD ProcessOwnerValue(DWORD kind, DWORD a, DWORD b, DWORD c) {
  sim::BeginCall("ProcessOwnerValue", std::to_string(kind) + ", " + std::to_string(a) + ", " +
                                          std::to_string(b) + ", " + std::to_string(c));
  // Taken once, so the value cannot change with the process (a forked child keeps its parent's).
  static const DWORD owner = static_cast<DWORD>(getpid()) ^ 0x5A000000u;
  // The arguments go into the call record only and do not change the answer: process 0x1234 gets
  // 0x5A001234 for every kind.
  return owner;
}

}  // namespace ce
