// The one table through which the core-services stand-in, the simulated device and the Linux
// back-end reach the host: each entry is a named host call with its real function, the function in
// force (a test may put its own in place) and failures a test arranged for its N-th call or for
// every call from the N-th on. A failure makes the call fail as the host would, with the given
// errno, so every failure branch can be reached, a disk that has gone away included.
#pragma once

#include <dirent.h>
#include <iconv.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file_read.h"

namespace ce {

// The untyped part of an entry: its name, and the failures arranged for it.
class HostCallEntry {
 public:
  explicit HostCallEntry(const char* name);
  virtual ~HostCallEntry() = default;
  HostCallEntry(const HostCallEntry&) = delete;
  HostCallEntry& operator=(const HostCallEntry&) = delete;

  const char* name() const { return name_; }
  // The `nth` call from now (1 = the next one) fails with `error`.
  void FailNth(int nth, int error);
  // Every call from the `nth` one from now on fails with `error`, until Restore.
  void FailFrom(int nth, int error);
  // The real function back in force, and no failures pending.
  virtual void Restore();
  // The next entry of the table, or null after the last.
  HostCallEntry* next() const { return next_; }

 protected:
  // Counts this call against the arranged failures: the errno of one due now, else 0.
  int TakeFailure();

 private:
  struct Pending {
    int countdown;
    int error;
    bool lasting;  // fails every call once the countdown has run out
  };
  void Arm(Pending pending);
  const char* const name_;
  HostCallEntry* next_ = nullptr;
  // Read on every call without the lock, so a table with nothing arranged costs one load.
  std::atomic<bool> armed_{false};
  std::mutex mutex_;
  std::vector<Pending> pending_;
};

template <class Signature>
class HostCall;

template <class R, class... Args>
class HostCall<R(Args...)> final : public HostCallEntry {
 public:
  using Function = R (*)(Args...);
  // What the call returns when it fails with `error`; given the call's arguments, so a failed
  // close still releases its descriptor as the host's does.
  using Failing = R (*)(int error, Args...);

  HostCall(const char* name, Function real, Failing failing = &FailsWithMinusOne)
      : HostCallEntry(name), real_(real), current_(real), failing_(failing) {}

  R operator()(Args... args) {
    if (int error = TakeFailure(); error != 0) return failing_(error, args...);
    return current_.load(std::memory_order_acquire)(args...);
  }

  // Puts `replacement` in force in place of the real function (null: the real one again).
  void Replace(Function replacement) {
    current_.store(replacement != nullptr ? replacement : real_, std::memory_order_release);
  }
  void Restore() override {
    HostCallEntry::Restore();
    Replace(nullptr);
  }

 private:
  // The host's way for most calls: -1 with errno set.
  static R FailsWithMinusOne(int error, Args...) {
    errno = error;
    return static_cast<R>(-1);
  }

  const Function real_;
  std::atomic<Function> current_;
  const Failing failing_;
};

// The entries, named as the host's calls are. `open`, `ioctl` and `fcntl` take their optional
// argument always (`fcntl`'s as a pointer, as its lock commands do); a descriptor `open`,
// `eventfd` or `opendir` makes is close-on-exec and never 0, 1 or 2;
// `readWholeFile` is the bounded reader of named files (its failure names the path).
// The calls that return a pointer (opendir, readdir) fail with null and errno set.
struct HostCalls {
  HostCall<int(const char*, int, mode_t)> open;
  HostCall<int(int)> close;
  HostCall<ssize_t(int, void*, size_t)> read;
  HostCall<ssize_t(int, const void*, size_t)> write;
  HostCall<int(pollfd*, nfds_t, int)> poll;
  HostCall<int(int, unsigned long, void*)> ioctl;
  HostCall<int(int, termios*)> tcgetattr;
  HostCall<int(int, int, const termios*)> tcsetattr;
  HostCall<int(int, int)> tcflush;
  HostCall<int(int, int)> tcflow;
  HostCall<int(int, int)> flock;
  HostCall<int(int, int, void*)> fcntl;
  HostCall<int(unsigned int, int)> eventfd;
  HostCall<int(int)> fsync;
  HostCall<int(const char*, const char*)> rename;
  HostCall<int(int, const char*, int, const char*, unsigned int)> renameat2;
  HostCall<int(const char*)> unlink;
  HostCall<int(const char*, struct stat*)> lstat;
  HostCall<int(int, struct stat*)> fstat;
  HostCall<int(int, const char*, struct stat*, int)> fstatat;
  HostCall<DIR*(const char*)> opendir;
  HostCall<dirent*(DIR*)> readdir;
  HostCall<int(DIR*)> closedir;
  HostCall<int(int, const char*, int, int)> faccessat;
  HostCall<int(int, mode_t)> fchmod;
  HostCall<int(int, uid_t, gid_t)> fchown;
  HostCall<Result<std::string>(const std::string&, size_t, FileKind)> readWholeFile;
  HostCall<iconv_t(const char*, const char*)> iconv_open;
  HostCall<size_t(iconv_t, char**, size_t*, char**, size_t*)> iconv;
  HostCall<int(iconv_t)> iconv_close;
  HostCall<ssize_t(void*, size_t, unsigned int)> getrandom;
  HostCall<int(clockid_t, timespec*)> clock_gettime;
  HostCall<int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)> pthread_create;
};

// The table, built on first use.
HostCalls& Host();

// The first entry of the table, to walk it with next().
HostCallEntry* FirstHostCall();
// The entry named `name`, or null.
HostCallEntry* FindHostCall(std::string_view name);
// Every entry back to its real function with no failures pending.
void RestoreHostCalls();

}  // namespace ce
