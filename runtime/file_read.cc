// The checks that count run on the open descriptor, so nothing can swap the file between check and
// read; a settings file is also checked by path first, so a device is refused without the side
// effects of opening it, and a FIFO is opened without blocking, so refusing it never waits. This
// layer includes nothing of the project and calls the host directly; the core-services stand-in
// reaches ReadWholeFile through its table of host calls, where a test can fail it.
#include "runtime/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/descriptors.h"

namespace {

Result<void> CheckDescriptor(int fd, const std::string& name, FileKind kind) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return SystemFailure(name, errno);
  return CheckKind(info, name, kind);
}

}  // namespace

Failure SystemFailure(const std::string& name, int error) {
  return Failure{name + ": " + std::strerror(error), ErrorCode::kSystem, error};
}

Failure TooLarge(const std::string& name, std::size_t limit) {
  return Failure{name + ": too large (over " + std::to_string(limit) + " bytes)",
                 ErrorCode::kInvalidInput};
}

Result<void> CheckKind(const struct stat& info, const std::string& name, FileKind kind) {
  if (S_ISDIR(info.st_mode)) return Failure{name + ": is a directory", ErrorCode::kInvalidInput};
  if (kind == FileKind::kRegular && !S_ISREG(info.st_mode)) {
    return Failure{name + ": not a regular file", ErrorCode::kInvalidInput};
  }
  return {};
}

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
  if (kind == FileKind::kRegular) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return SystemFailure(path, errno);
    Result<void> named = CheckKind(info, path, kind);
    if (!named) return named.failure();
  }
  // An input may be a FIFO whose writer comes later, and waiting for it is what a Unix tool does.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (kind == FileKind::kRegular ? O_NONBLOCK : 0);
  FileDescriptor file(AboveStandardDescriptors(open(path.c_str(), flags)));
  if (file.get() < 0) return SystemFailure(path, errno);
  Result<void> checked = CheckDescriptor(file.get(), path, kind);
  if (!checked) return checked.failure();
  return file;
}

Result<void> CheckInput(int fd, const std::string& name) {
  return CheckDescriptor(fd, name, FileKind::kInput);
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
    if (!got) return got.failure();
    if (*got == 0) return text;
    if (*got > limit - text.size()) return TooLarge(name, limit);
    text.append(buffer, *got);
  }
}

Result<std::size_t> ReadWholeInto(int fd, const std::string& name, char* buffer,
                                  std::size_t limit) {
  std::size_t count = 0;
  for (;;) {
    // Once the buffer is full, one byte more tells a longer file from one that fits exactly.
    char beyond = 0;
    bool full = count == limit;
    Result<std::size_t> got =
        full ? ReadSome(fd, name, &beyond, 1) : ReadSome(fd, name, buffer + count, limit - count);
    if (!got) return got.failure();
    if (*got == 0) return count;
    if (full) return TooLarge(name, limit);
    count += *got;
  }
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t limit, FileKind kind) {
  Result<FileDescriptor> file = OpenForReading(path, kind);
  if (!file) return file.failure();
  return ReadWholeDescriptor(file->get(), path, limit);
}
