// A critical section used in place, and the scoped guard over one that the library's code takes
// around shared state. The section is recursive: the thread that holds it may enter again, and
// leaves as often as it entered.
#pragma once

#include "platform/ce/threads.h"

class TCriticalSection {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  // Initialize before any other use and Delete after the last; the record is not touched else.
  void Initialize();
  void Delete();
  void Enter();
  // True when entered.
  bool TryEnter();
  void Leave();

 private:
  ce::CRITICAL_SECTION record_{};
};

// Holds a section for one scope of one thread. A guard over no section locks nothing, and
// TryLock answers true. A guard enters at most once and leaves only what it entered; once
// unlocked it is spent and cannot lock again.
class TLockGuard {
 public:
  explicit TLockGuard(TCriticalSection* section, bool lockNow = true);
  ~TLockGuard();
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

  void Lock();
  bool TryLock();
  void Unlock();

 private:
  TCriticalSection* section_;
  bool held_ = false;
};
