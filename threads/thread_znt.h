// TThreadZNT: a thread whose body a derived class supplies. Start runs the body on a new thread
// of the host's default stack size; an exception the body throws is absorbed and ends the
// thread like a return. An object may be destroyed at any time after Start: its destructor waits
// for the thread to end, and a derived class whose body uses its own members calls Wait in its
// own destructor, as those members are gone before the base's wait.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/ce/threads.h"
#include "strings/dstring.h"
#include "threads/derived_body.h"

class TThreadZNT {
 public:
  explicit TThreadZNT(const char* name);
  virtual ~TThreadZNT();
  TThreadZNT(const TThreadZNT&) = delete;
  TThreadZNT& operator=(const TThreadZNT&) = delete;

  // The thread's body.
  virtual void Run() = 0;
  // A hook for derived classes; the base does nothing.
  virtual void Wake() {}

  // Starts the body; false when the thread cannot be made or the body is still running. An
  // object whose body has ended may be started again. The derived body is found here, while
  // the object is whole, so the new thread runs it even when the object is destroyed before
  // that thread is first scheduled.
  bool Start();
  // 1 from construction until the started body returns or throws, then 0.
  int32_t IsRunning() const { return running_.load(); }
  // Waits up to `milliseconds` (ce::kInfinite: no limit) for a started thread to end; true when
  // it has ended or was never started.
  bool Wait(ce::DWORD milliseconds);

  // Levels 0 (idle) .. 5 (highest); any other level keeps the current priority.
  void SetPriority(int32_t level);
  static void SetCurrentThreadPriority(int32_t level);

  const DString& name() const { return name_; }
  uint32_t threadId() const { return threadId_; }

 private:
  static ce::DWORD StartRoutine(void* object);

  DString name_;
  ce::HANDLE handle_ = nullptr;
  uint32_t threadId_ = 0;
  std::atomic<int32_t> running_{1};
  ThreadBody body_ = nullptr;  // what the started thread calls: the derived Run
};

// Names the thread `threadId` for a debugger (after 10 ms, by the debugger's naming exception);
// without a debugger it has no effect.
void SetThreadName(uint32_t threadId, const char* name);
