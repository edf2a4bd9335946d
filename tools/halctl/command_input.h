// What a command reads: a file named on its command line, or standard input. Either may be a pipe,
// a FIFO or a terminal, as for any Unix tool, and is read as it arrives; a directory is refused at
// once rather than read as an empty input. Messages name the input ("standard input" for that,
// a path quoted as diagnostics quote arguments) and the reason, in the words of
// runtime/file_read.h.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/file_read.h"
#include "runtime/result.h"

class CommandInput {
 public:
  // The file at `path`, or standard input without one.
  static Result<CommandInput> Open(const std::optional<std::string>& path);

  int fd() const { return fd_; }
  // How messages name the input.
  const std::string& name() const { return name_; }

  // Reads to the end, handing each piece that arrives to `piece`, and stops early when it
  // answers false. The failure of a read, if one fails.
  Result<void> ForEachPiece(const std::function<bool(std::string_view piece)>& piece) const;
  // Everything to the end without one final LF, a text of at most `limit` bytes (its LF may come
  // on top): "NAME: too large (over LIMIT bytes)" for a longer one.
  Result<std::string> ReadText(size_t limit) const;

 private:
  CommandInput(FileDescriptor file, int fd, std::string name)
      : file_(std::move(file)), fd_(fd), name_(std::move(name)) {}

  FileDescriptor file_;  // none for standard input, which stays open
  int fd_;
  std::string name_;
};
