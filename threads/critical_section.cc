// The guard keeps whether it holds its section, so an Unlock without a successful Lock (a
// failed TryLock, a guard built without locking) never leaves a section another scope holds.
#include "threads/critical_section.h"

void TCriticalSection::Initialize() {
  ce::InitializeCriticalSection(&record_);
}
void TCriticalSection::Delete() {
  ce::DeleteCriticalSection(&record_);
}
void TCriticalSection::Enter() {
  ce::EnterCriticalSection(&record_);
}
bool TCriticalSection::TryEnter() {
  return ce::TryEnterCriticalSection(&record_) != 0;
}
void TCriticalSection::Leave() {
  ce::LeaveCriticalSection(&record_);
}

TLockGuard::TLockGuard(TCriticalSection* section, bool lockNow) : section_(section) {
  if (lockNow) Lock();
}

TLockGuard::~TLockGuard() {
  Unlock();
}

void TLockGuard::Lock() {
  if (section_ == nullptr || held_) return;
  section_->Enter();
  held_ = true;
}

bool TLockGuard::TryLock() {
  if (section_ == nullptr || held_) return true;
  held_ = section_->TryEnter();
  return held_;
}

void TLockGuard::Unlock() {
  if (section_ != nullptr && held_) section_->Leave();
  section_ = nullptr;
  held_ = false;
}
