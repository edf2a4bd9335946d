// The start routine absorbs the body's exceptions but lets the runtime's thread-exit unwinding
// (ExitThread, cancellation) pass, which must never be stopped by a catch-all; the running flag
// is cleared on either way out.
#include "threads/thread_znt.h"

#include "runtime/absorb_exceptions.h"

namespace {

// Levels 0..5 -> the platform's priorities (0 time-critical .. 7 idle).
constexpr int kPriorityOfLevel[] = {7, 5, 4, 3, 2, 1};

int PriorityFor(ce::HANDLE thread, int32_t level) {
  if (level < 0 || level > 5) return ce::GetThreadPriority(thread);
  return kPriorityOfLevel[level];
}

constexpr ce::DWORD kThreadExitCode = 1;
constexpr ce::DWORD kSetThreadNameException = 0x406D1388;

}  // namespace

TThreadZNT::TThreadZNT(const char* name) : name_(name) {}

TThreadZNT::~TThreadZNT() {
  if (handle_ == nullptr) return;
  // A body that destroys its own object cannot wait for itself.
  if (ce::GetCurrentThreadId() != threadId_) ce::WaitForSingleObject(handle_, ce::kInfinite);
  ce::CloseHandle(handle_);
}

bool TThreadZNT::Start() {
  if (handle_ != nullptr) {
    if (ce::WaitForSingleObject(handle_, 0) != ce::kWaitObject0) return false;
    ce::CloseHandle(handle_);
    handle_ = nullptr;
  }
  // A virtual call on the new thread would read the table when that thread gets to it; by then
  // the destruction of the object may have reset the table to the base's, where Run is pure. The
  // entry found here, on the starting thread, is the derived body whatever happens to the object.
  body_ = DerivedBodyOf(this);
  ce::DWORD id = 0;
  handle_ = ce::CreateThread(nullptr, 0, &TThreadZNT::StartRoutine, this, 0, &id);
  threadId_ = id;
  return handle_ != nullptr;
}

bool TThreadZNT::Wait(ce::DWORD milliseconds) {
  return handle_ == nullptr || ce::WaitForSingleObject(handle_, milliseconds) == ce::kWaitObject0;
}

ce::DWORD TThreadZNT::StartRoutine(void* object) {
  auto* self = static_cast<TThreadZNT*>(object);
  self->running_.store(1);
  {
    struct ClearRunning {
      TThreadZNT* thread;
      ~ClearRunning() { thread->running_.store(0); }
    } clear{self};
    RunAbsorbingExceptions(
        [](void* thread) {
          auto* started = static_cast<TThreadZNT*>(thread);
          started->body_(started);
        },
        self);
  }
  ce::ExitThread(kThreadExitCode);
}

void TThreadZNT::SetPriority(int32_t level) {
  if (handle_ != nullptr) ce::SetThreadPriority(handle_, PriorityFor(handle_, level));
}

void TThreadZNT::SetCurrentThreadPriority(int32_t level) {
  ce::HANDLE self = ce::GetCurrentThread();
  ce::SetThreadPriority(self, PriorityFor(self, level));
}

void SetThreadName(uint32_t threadId, const char* name) {
  ce::Sleep(10);
  const uintptr_t arguments[] = {0x1000, reinterpret_cast<uintptr_t>(name), threadId, 0};
  ce::RaiseException(kSetThreadNameException, 0, 4, arguments);
}
