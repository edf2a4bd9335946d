// The auto-reset event over the core-services stand-in's event handle, which it owns and closes
// once.
#include "threads/event.h"

TEvent::TEvent() : handle_(ce::CreateEventW(nullptr, ce::kFalse, ce::kFalse, nullptr)) {}

TEvent::~TEvent() {
  Close();
}

bool TEvent::Close() {
  if (handle_ == nullptr) return false;
  bool closed = ce::CloseHandle(handle_) != 0;
  handle_ = nullptr;
  return closed;
}

bool TEvent::Set() {
  return ce::EventModify(handle_, ce::kEventSet) != 0;
}

ce::DWORD TEvent::Wait(ce::DWORD milliseconds) {
  return ce::WaitForSingleObject(handle_, milliseconds);
}
