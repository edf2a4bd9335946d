// The table's entries and their real functions. The host's variadic calls (open, ioctl) are
// reached through fixed-argument adapters so that every entry has one plain function type. The
// entries link themselves in order of declaration as the table is built, so walking the list
// reaches every one without a second list to keep in step.
#include "platform/host/host_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>

#include "runtime/descriptors.h"

namespace ce {
namespace {

// The list the entries link into while the table is built.
HostCallEntry* g_first = nullptr;
HostCallEntry** g_last = &g_first;

// Every descriptor the stand-ins open is close-on-exec and above the standard ones.
int OpenFile(const char* path, int flags, mode_t mode) {
  return AboveStandardDescriptors(::open(path, flags | O_CLOEXEC, mode));
}

int EventFd(unsigned int count, int flags) {
  return AboveStandardDescriptors(::eventfd(count, flags | EFD_CLOEXEC));
}

int IoctlWith(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument);
}

int FcntlWith(int fd, int command, void* argument) {
  return ::fcntl(fd, command, argument);
}

// A listing's descriptor too, which the host's opendir would put on the lowest free number.
DIR* OpenDirectory(const char* path) {
  int fd = OpenFile(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return nullptr;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    int error = errno;
    ::close(fd);
    errno = error;
  }
  return listing;
}

// The host releases the descriptor even when close reports an error.
int FailedClose(int error, int fd) {
  ::close(fd);
  errno = error;
  return -1;
}

Result<std::string> FailedRead(int error, const std::string& path, size_t, FileKind) {
  return SystemFailure(path, error);
}

iconv_t FailedIconvOpen(int error, const char*, const char*) {
  errno = error;
  return reinterpret_cast<iconv_t>(-1);
}

// Like close, the descriptor is gone whatever is reported.
int FailedIconvClose(int error, iconv_t converter) {
  ::iconv_close(converter);
  errno = error;
  return -1;
}

DIR* FailedOpendir(int error, const char*) {
  errno = error;
  return nullptr;
}

dirent* FailedReaddir(int error, DIR*) {
  errno = error;
  return nullptr;
}

// The listing is released whatever is reported, as with close.
int FailedClosedir(int error, DIR* listing) {
  ::closedir(listing);
  errno = error;
  return -1;
}

// The thread calls return the error rather than setting errno.
int FailedThreadCreate(int error, pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
  return error;
}

}  // namespace

HostCallEntry::HostCallEntry(const char* name) : name_(name) {
  *g_last = this;
  g_last = &next_;
}

void HostCallEntry::FailNth(int nth, int error) {
  Arm({nth, error, false});
}

void HostCallEntry::FailFrom(int nth, int error) {
  Arm({nth, error, true});
}

void HostCallEntry::Arm(Pending pending) {
  if (pending.countdown < 1 || pending.error == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(pending);
  armed_.store(true, std::memory_order_release);
}

void HostCallEntry::Restore() {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.clear();
  armed_.store(false, std::memory_order_release);
}

int HostCallEntry::TakeFailure() {
  if (!armed_.load(std::memory_order_acquire)) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  int error = 0;
  for (Pending& pending : pending_) {
    if (pending.countdown > 0) --pending.countdown;
    if (pending.countdown == 0) error = pending.error;
  }
  std::erase_if(pending_,
                [](const Pending& pending) { return pending.countdown == 0 && !pending.lasting; });
  armed_.store(!pending_.empty(), std::memory_order_release);
  return error;
}

HostCalls& Host() {
  // Never destroyed: the stand-ins may be called from other libraries' exit-time teardown.
  static auto* calls = new HostCalls{
      {"open", OpenFile},
      {"close", ::close, FailedClose},
      {"read", ::read},
      {"write", ::write},
      {"poll", ::poll},
      {"ioctl", IoctlWith},
      {"tcgetattr", ::tcgetattr},
      {"tcsetattr", ::tcsetattr},
      {"tcflush", ::tcflush},
      {"tcflow", ::tcflow},
      {"flock", ::flock},
      {"fcntl", FcntlWith},
      {"eventfd", EventFd},
      {"fsync", ::fsync},
      {"rename", ::rename},
      {"renameat2", ::renameat2},
      {"unlink", ::unlink},
      {"lstat", ::lstat},
      {"fstat", ::fstat},
      {"fstatat", ::fstatat},
      {"opendir", OpenDirectory, FailedOpendir},
      {"readdir", ::readdir, FailedReaddir},
      {"closedir", ::closedir, FailedClosedir},
      {"faccessat", ::faccessat},
      {"fchmod", ::fchmod},
      {"fchown", ::fchown},
      {"ReadWholeFile", ReadWholeFile, FailedRead},
      {"iconv_open", ::iconv_open, FailedIconvOpen},
      {"iconv", ::iconv},
      {"iconv_close", ::iconv_close, FailedIconvClose},
      {"getrandom", ::getrandom},
      {"clock_gettime", ::clock_gettime},
      {"pthread_create", ::pthread_create, FailedThreadCreate},
  };
  return *calls;
}

HostCallEntry* FirstHostCall() {
  Host();
  return g_first;
}

HostCallEntry* FindHostCall(std::string_view name) {
  for (HostCallEntry* entry = FirstHostCall(); entry != nullptr; entry = entry->next()) {
    if (entry->name() == name) return entry;
  }
  return nullptr;
}

void RestoreHostCalls() {
  for (HostCallEntry* entry = FirstHostCall(); entry != nullptr; entry = entry->next()) {
    entry->Restore();
  }
}

}  // namespace ce
