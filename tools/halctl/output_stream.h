// halctl's standard output as a byte stream: gathered into large blocks for a pipe or a file, and
// written record by record on a terminal so that a stream shows each item as it comes. A failed
// write is kept rather than thrown, so that the command's end reports it once and fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/result.h"

class OutputStream {
 public:
  // Bytes held back before they are written, unless a record ends on a terminal first.
  static constexpr size_t kBlockSize = 64 * 1024;

  // Writes to `fd`, which the stream does not own.
  explicit OutputStream(int fd);
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Appends `bytes`; a full block is written at once.
  void Write(std::string_view bytes);
  // A record is complete: on a terminal it is written now.
  void EndRecord();
  // Writes what is held back. The first failure of any write so far, as "standard output:
  // REASON"; after a failure nothing more is written.
  Result<void> Flush();
  bool Failed() const { return error_ != 0; }

 private:
  void WriteHeld();

  int fd_;
  bool terminal_;
  std::string held_;
  int error_ = 0;
};
