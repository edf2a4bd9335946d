// Writes go out whole: a short write is continued, an interrupted one retried, and a standard
// output left non-blocking by the caller's shell is waited on rather than taken for a failure.
#include "tools/halctl/output_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/file_read.h"

OutputStream::OutputStream(int fd) : fd_(fd), terminal_(isatty(fd) != 0) {}

void OutputStream::Write(std::string_view bytes) {
  if (Failed()) return;
  held_.append(bytes);
  if (held_.size() >= kBlockSize) WriteHeld();
}

void OutputStream::EndRecord() {
  if (terminal_) WriteHeld();
}

Result<void> OutputStream::Flush() {
  WriteHeld();
  if (Failed()) return SystemFailure("standard output", error_);
  return {};
}

void OutputStream::WriteHeld() {
  size_t written = 0;
  while (!Failed() && written < held_.size()) {
    ssize_t n = write(fd_, held_.data() + written, held_.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd writable{fd_, POLLOUT, 0};
      poll(&writable, 1, -1);
    } else if (n == 0 || errno != EINTR) {
      error_ = n == 0 ? EIO : errno;
    }
  }
  held_.clear();
}
