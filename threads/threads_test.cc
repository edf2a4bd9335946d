// Tests of critical sections, guards, events and TThreadZNT across real threads.
#include "platform/ce/threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/ce/tick_count.h"
#include "platform/device/control.h"
#include "testing/test_support.h"
#include "threads/critical_section.h"
#include "threads/derived_body.h"
#include "threads/event.h"
#include "threads/owner.h"
#include "threads/thread_znt.h"

namespace {

class Threads : public DeviceTest {};

// Whether another thread could enter the section right now.
bool FreeForOthers(TCriticalSection& section) {
  bool entered = false;
  std::thread other([&] {
    entered = section.TryEnter();
    if (entered) section.Leave();
  });
  other.join();
  return entered;
}

size_t CallsOf(const char* prefix) {
  auto journal = sim::Journal();
  return static_cast<size_t>(std::count_if(journal.begin(), journal.end(), [&](const auto& entry) {
    return entry.starts_with(prefix);
  }));
}

TEST_F(Threads, SectionIsRecursiveAndHeldAgainstOtherThreads) {
  TCriticalSection section;
  section.Initialize();
  section.Enter();
  EXPECT_TRUE(section.TryEnter());
  EXPECT_FALSE(FreeForOthers(section));
  section.Leave();
  EXPECT_FALSE(FreeForOthers(section));
  section.Leave();
  EXPECT_TRUE(FreeForOthers(section));
  section.Delete();
}

TEST_F(Threads, GuardOverNoSectionDoesNothing) {
  TLockGuard guard(nullptr);
  guard.Lock();
  EXPECT_TRUE(guard.TryLock());
  guard.Unlock();
  EXPECT_EQ(CallsOf("EnterCriticalSection") + CallsOf("LeaveCriticalSection"), 0u);
}

TEST_F(Threads, GuardEntersOnceLeavesOnlyWhatItHoldsAndIsSpentAfterUnlock) {
  TCriticalSection section;
  section.Initialize();
  {
    TLockGuard guard(&section);
    guard.Lock();  // a second Lock does not enter again
    EXPECT_TRUE(guard.TryLock());
  }
  EXPECT_TRUE(FreeForOthers(section));

  TLockGuard spent(&section);
  spent.Unlock();
  spent.Lock();
  EXPECT_TRUE(FreeForOthers(section));

  // A guard whose TryLock failed must not leave the section its owner holds.
  section.Enter();
  sim::ClearJournal();
  std::thread other([&] {
    TLockGuard guard(&section, false);
    EXPECT_FALSE(guard.TryLock());
  });
  other.join();
  EXPECT_EQ(CallsOf("LeaveCriticalSection"), 0u);
  EXPECT_FALSE(FreeForOthers(section));
  section.Leave();
  section.Delete();
}

TEST_F(Threads, EventIsAutoResetAndReleasesABlockedWaiter) {
  TEvent event;
  EXPECT_EQ(event.Wait(0), ce::kWaitTimeout);
  EXPECT_TRUE(event.Set());
  EXPECT_EQ(event.Wait(0), ce::kWaitObject0);
  EXPECT_EQ(event.Wait(0), ce::kWaitTimeout);  // the wait took the signal

  std::atomic<ce::DWORD> result{ce::kWaitFailed};
  std::thread waiter([&] { result = event.Wait(ce::kInfinite); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  event.Set();
  waiter.join();
  EXPECT_EQ(result.load(), ce::kWaitObject0);

  EXPECT_TRUE(event.Close());
  EXPECT_FALSE(event.Close());
  EXPECT_EQ(event.Wait(0), ce::kWaitFailed);
}

TEST_F(Threads, EventClosesItsHandleWhenDestroyed) {
  { TEvent event; }
  EXPECT_EQ(CallsOf("CreateEventW"), 1u);
  EXPECT_EQ(CallsOf("CloseHandle"), 1u);
}

// A body that ends in a chosen way; a held body stays inside Run until it is let go, so a test
// never depends on how long a body takes.
class Body : public TThreadZNT {
 public:
  enum class Ending { kReturn, kThrowText, kThrowObject, kExitThread };
  explicit Body(Ending ending, bool held = false)
      : TThreadZNT("body"), ending_(ending), held_(held) {}
  ~Body() override {
    LetGo();
    Wait(ce::kInfinite);
  }
  void LetGo() {
    held_ = false;
    held_.notify_all();
  }
  void Run() override {
    held_.wait(true);
    ran = true;
    switch (ending_) {
      case Ending::kReturn:
        return;
      case Ending::kThrowText:
        throw const_cast<char*>("QKDerr:7--0,0,0,0");
      case Ending::kThrowObject:
        throw std::runtime_error("body failed");
      case Ending::kExitThread:
        ce::ExitThread(7);
    }
  }
  std::atomic<bool> ran{false};

 private:
  const Ending ending_;
  std::atomic<bool> held_;
};

TEST_F(Threads, EveryWayOutOfTheBodyEndsTheThreadWithRunningCleared) {
  for (auto ending : {Body::Ending::kReturn, Body::Ending::kThrowText, Body::Ending::kThrowObject,
                      Body::Ending::kExitThread}) {
    SCOPED_TRACE(static_cast<int>(ending));
    Body body(ending);
    EXPECT_EQ(body.IsRunning(), 1);  // never started, yet reported running
    ASSERT_TRUE(body.Start());
    EXPECT_TRUE(body.Wait(ce::kInfinite));
    EXPECT_TRUE(body.ran);
    EXPECT_EQ(body.IsRunning(), 0);
  }
}

TEST_F(Threads, StartUsesTheDefaultStackAndIsRefusedWhileTheBodyRuns) {
  Body body(Body::Ending::kReturn, true);
  ASSERT_TRUE(body.Start());
  EXPECT_FALSE(body.Start());
  EXPECT_EQ(CallsOf("CreateThread(0)"), 1u);
  body.LetGo();
  EXPECT_TRUE(body.Wait(ce::kInfinite));
  EXPECT_TRUE(body.Start());  // an ended body may run again
}

// The base destructor waits, so a body still running when its object goes does not outlive it
// (AddressSanitizer reports the use after free otherwise). The body is inside Run before the
// object goes; it touches no member after that, as the derived part is destroyed first.
TEST_F(Threads, DestroyingAStartedObjectWaitsForItsBody) {
  struct Slow : TThreadZNT {
    explicit Slow(std::atomic<bool>& inside) : TThreadZNT("slow"), inside_(inside) {}
    void Run() override {
      inside_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::atomic<bool>& inside_;
  };
  std::atomic<bool> inside{false};
  auto* slow = new Slow(inside);
  ASSERT_TRUE(slow->Start());
  while (!inside) std::this_thread::yield();
  delete slow;
  EXPECT_EQ(CallsOf("ExitThread(1)"), 1u);
}

// A body that uses no member of its own needs no Wait of its own: its object may go right after
// Start, before the new thread has had a chance to run, and the body still runs to its end.
std::atomic<int> g_memberlessRuns{0};

TEST_F(Threads, AnObjectDestroyedRightAfterStartStillRunsItsBody) {
  struct Memberless : TThreadZNT {
    Memberless() : TThreadZNT("memberless") {}
    void Run() override { g_memberlessRuns.fetch_add(1); }
  };
  constexpr int kCycles = 300;
  g_memberlessRuns = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    TThreadZNT* body = new Memberless;
    ASSERT_TRUE(body->Start());
    delete body;
  }
  EXPECT_EQ(g_memberlessRuns.load(), kCycles);
}

// The thread part need not come first in its object: the body still runs on the whole object.
TEST_F(Threads, ABodyBehindAnotherBaseRunsOnItsWholeObject) {
  struct Named {
    virtual ~Named() = default;
    virtual const char* Label() const { return "named"; }
  };
  struct Labelled : Named, TThreadZNT {
    Labelled() : TThreadZNT("labelled") {}
    ~Labelled() override { Wait(ce::kInfinite); }
    const char* Label() const override { return "labelled"; }
    void Run() override { seen = Label(); }
    const char* seen = nullptr;
  };
  Labelled labelled;
  ASSERT_TRUE(labelled.Start());
  ASSERT_TRUE(labelled.Wait(ce::kInfinite));
  EXPECT_STREQ(labelled.seen, "labelled");
}

// The entry Start finds, called at once on a live object: which class's Run it is and the object
// it ran on. Each shape of derivation moves the thread part or the entry somewhere else.
struct SeenBody {
  const char* body = nullptr;
  const void* object = nullptr;
};
SeenBody g_seen;

struct Direct : TThreadZNT {
  Direct() : TThreadZNT("direct") {}
  void Run() override { g_seen = {"Direct", this}; }
};
struct Deeper : Direct {
  void Run() override { g_seen = {"Deeper", this}; }
};
struct Inherits : Direct {
  int extra = 0;
};
// A first base whose own table has an operation where TThreadZNT's Run sits in its table.
struct Decoy {
  virtual ~Decoy() = default;
  virtual void Act() { g_seen = {"Decoy", this}; }
  virtual void ActAgain() { g_seen = {"Decoy", this}; }
};
struct Second : Decoy, TThreadZNT {
  Second() : TThreadZNT("second") {}
  void Run() override { g_seen = {"Second", this}; }
};
struct Shared : virtual TThreadZNT {
  Shared() : TThreadZNT("shared") {}
  void Run() override { g_seen = {"Shared", this}; }
};

TEST_F(Threads, TheBodyFoundIsTheMostDerivedRunOnItsWholeObject) {
  Direct direct;
  Deeper deeper;
  Inherits inherits;
  Second second;
  Shared shared;
  ASSERT_NE(static_cast<void*>(static_cast<TThreadZNT*>(&second)), static_cast<void*>(&second));
  struct Case {
    const char* shape;
    TThreadZNT* thread;
    const void* whole;
    const char* body;
  };
  const Case kCases[] = {
      {"derived directly", &direct, &direct, "Direct"},
      {"overridden again", &deeper, &deeper, "Deeper"},
      {"inherited unchanged", &inherits, &inherits, "Direct"},
      {"second base", &second, &second, "Second"},
      {"virtual base", &shared, &shared, "Shared"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shape);
    g_seen = {};
    DerivedBodyOf(c.thread)(c.thread);
    EXPECT_STREQ(g_seen.body, c.body);
    EXPECT_EQ(g_seen.object, c.whole);
  }
}

TEST_F(Threads, PriorityLevelsMapToThePlatformsPriorities) {
  Body body(Body::Ending::kReturn, true);
  ASSERT_TRUE(body.Start());
  const int kExpected[] = {7, 5, 4, 3, 2, 1};
  for (int level = 0; level < 6; ++level) {
    SCOPED_TRACE(level);
    std::string suffix = ", " + std::to_string(kExpected[level]) + ")";
    body.SetPriority(level);
    EXPECT_TRUE(sim::Journal().back().ends_with(suffix)) << sim::Journal().back();
    TThreadZNT::SetCurrentThreadPriority(level);
    EXPECT_EQ(ce::GetThreadPriority(ce::GetCurrentThread()), kExpected[level]);
  }
  body.SetPriority(4);
  body.SetPriority(9);  // an unknown level sets the current priority again
  EXPECT_TRUE(sim::Journal().back().ends_with(", 2)")) << sim::Journal().back();
  TThreadZNT::SetCurrentThreadPriority(-1);
  EXPECT_EQ(ce::GetThreadPriority(ce::GetCurrentThread()), 1);
}

TEST_F(Threads, SleepMovesTheTestClockInsteadOfWaiting) {
  sim::UseTestClock(0xFFFFFF00u);
  auto start = std::chrono::steady_clock::now();
  ce::Sleep(1000000);
  EXPECT_EQ(ce::GetTickCount(), 0xFFFFFF00u + 1000000u);  // wrapped
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(100));
}

TEST_F(Threads, OwnerValueIsStableForTheProcess) {
  StoreOwnerValue(0, 0, 0);
  EXPECT_TRUE(IsOwnerValue(1, 2, 3));
  uint32_t stored = g_ownerValue;
  std::thread other([&] { StoreOwnerValue(4, 5, 6); });
  other.join();
  EXPECT_EQ(g_ownerValue, stored);
}

TEST_F(Threads, ThreadNameIsOfferedToTheDebugger) {
  SetThreadName(12, "worker");
  EXPECT_EQ(CallsOf("Sleep(10)"), 1u);
  EXPECT_EQ(CallsOf("RaiseException(0x406D1388, 0, 4)"), 1u);
}

}  // namespace
