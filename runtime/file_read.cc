// The checks run on the open descriptor, not on the path, so nothing can swap the file between the
// check and the read; a FIFO is opened without blocking so that refusing it never waits for a
// writer, and a regular file reads the same with or without that flag.
#include "runtime/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

Failure SystemFailure(const std::string& name, int error) {
  return Failure{name + ": " + std::strerror(error)};
}

Result<bool> CheckKind(int fd, const std::string& name, FileKind kind) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return SystemFailure(name, errno);
  if (S_ISDIR(info.st_mode)) return Failure{name + ": is a directory"};
  if (kind == FileKind::kRegular && !S_ISREG(info.st_mode)) {
    return Failure{name + ": not a regular file"};
  }
  return true;
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

Result<FileDescriptor> OpenForReading(const std::string& path, FileKind kind) {
  // An input may be a FIFO whose writer comes later, and waiting for it is what a Unix tool does.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (kind == FileKind::kRegular ? O_NONBLOCK : 0);
  FileDescriptor file(open(path.c_str(), flags));
  if (file.get() < 0) return SystemFailure(path, errno);
  Result<bool> checked = CheckKind(file.get(), path, kind);
  if (!checked) return Failure{checked.error()};
  return file;
}

Result<bool> CheckInput(int fd, const std::string& name) {
  return CheckKind(fd, name, FileKind::kInput);
}

Result<std::size_t> ReadSome(int fd, const std::string& name, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = read(fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return SystemFailure(name, errno);
  }
}

Result<std::string> ReadWholeDescriptor(int fd, const std::string& name, std::size_t limit) {
  std::string text;
  char buffer[16384];
  for (;;) {
    Result<std::size_t> got = ReadSome(fd, name, buffer, sizeof buffer);
    if (!got) return Failure{got.error()};
    if (*got == 0) return text;
    if (*got > limit - text.size()) {
      return Failure{name + ": too large (over " + std::to_string(limit) + " bytes)"};
    }
    text.append(buffer, *got);
  }
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t limit, FileKind kind) {
  Result<FileDescriptor> file = OpenForReading(path, kind);
  if (!file) return Failure{file.error()};
  return ReadWholeDescriptor(file->get(), path, limit);
}
