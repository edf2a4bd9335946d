// Reading the files a person names (device profiles, state and key files, a tool's input) so that a
// file which is not what it seems can never hang, exhaust memory or be mistaken for an empty one:
// opened without blocking, checked with fstat, read with a bound. Messages name the path and the
// reason: "PATH: is a directory", "PATH: not a regular file", "PATH: too large (over N bytes)",
// or the system's error text.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/result.h"

struct stat;

// A failed host call on `name`: "NAME: " and the system's text for `error`.
Failure SystemFailure(const std::string& name, int error);

// An input of `name` longer than `limit` bytes: "NAME: too large (over LIMIT bytes)".
Failure TooLarge(const std::string& name, std::size_t limit);

// What a named file may be.
enum class FileKind {
  kRegular,  // settings and keys: anything but a regular file (FIFO, device, socket) is refused
  kInput,  // a command's input: pipes and terminals too, as for any Unix tool; a directory refused
};

// An open descriptor that closes itself.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  int Release();

 private:
  int fd_;
};

// `path` opened for reading once it is known to be of `kind`. A settings file that is not a
// regular file is refused before it is opened, so a device node is never opened at all.
Result<FileDescriptor> OpenForReading(const std::string& path, FileKind kind);

// Whether a file with the status `info` (from stat, fstat or lstat) may be read as `kind`; the
// refusal names it `name`.
Result<void> CheckKind(const struct stat& info, const std::string& name, FileKind kind);

// Checks an already open descriptor (standard input, say) named `name` in messages as an input:
// a directory is refused.
Result<void> CheckInput(int fd, const std::string& name);

// The whole content of `path`, which must be of `kind`, at most `limit` bytes.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t limit, FileKind kind);

// Everything left on `fd` (named `name` in messages), at most `limit` bytes.
Result<std::string> ReadWholeDescriptor(int fd, const std::string& name, std::size_t limit);

// The same into the caller's `buffer` of `limit` bytes, for a secret the caller must be able to
// wipe: no other copy is made. The count read.
Result<std::size_t> ReadWholeInto(int fd, const std::string& name, char* buffer, std::size_t limit);

// One read of up to `size` bytes into `buffer`, retried on interruption: the count, 0 at the end.
Result<std::size_t> ReadSome(int fd, const std::string& name, char* buffer, std::size_t size);
