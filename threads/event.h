// An auto-reset event: Set releases one waiter (or the next one to wait) and the event returns
// to not signalled. The event owns its handle and closes it when destroyed.
#pragma once

#include "platform/ce/threads.h"

class TEvent {
 public:
  TEvent();
  ~TEvent();
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  // Closes the handle: false when it was already closed (or never created).
  bool Close();
  bool Set();
  // ce::kWaitObject0 when signalled, ce::kWaitTimeout after `milliseconds`, ce::kWaitFailed on a
  // closed event.
  ce::DWORD Wait(ce::DWORD milliseconds);

 private:
  ce::HANDLE handle_;
};
