// The move uses F_DUPFD_CLOEXEC, so the duplicate is close-on-exec from the start and never leaks
// into a program the process runs, however the original was opened.
#include "runtime/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kFirstFreeDescriptor = 3;

}  // namespace

int AboveStandardDescriptors(int fd) {
  if (fd < 0 || fd >= kFirstFreeDescriptor) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
  int error = errno;
  close(fd);
  errno = error;
  return moved;
}
