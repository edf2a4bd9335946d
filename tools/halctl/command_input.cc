// Inputs are read in large pieces straight from the descriptor, so a command's memory does not
// grow with its input unless it keeps the input on purpose (and then under a bound).
#include "tools/halctl/command_input.h"

#include <unistd.h>

#include <vector>

#include "tools/halctl/command.h"

namespace {

constexpr size_t kPieceSize = 64 * 1024;
constexpr const char* kStandardInput = "standard input";

}  // namespace

Result<CommandInput> CommandInput::Open(const std::optional<std::string>& path) {
  if (!path) {
    Result<void> checked = CheckInput(STDIN_FILENO, kStandardInput);
    if (!checked) return checked.failure();
    return CommandInput(FileDescriptor(), STDIN_FILENO, kStandardInput);
  }
  Result<FileDescriptor> file = OpenForReading(*path, FileKind::kInput);
  if (!file) return file.failure(QuotingIn(file.error(), *path));
  int fd = file->get();
  return CommandInput(std::move(*file), fd, Quoted(*path));
}

Result<void> CommandInput::ForEachPiece(
    const std::function<bool(std::string_view piece)>& piece) const {
  std::vector<char> buffer(kPieceSize);
  for (;;) {
    Result<size_t> got = ReadSome(fd_, name_, buffer.data(), buffer.size());
    if (!got) return got.failure();
    if (*got == 0 || !piece(std::string_view(buffer.data(), *got))) return {};
  }
}

Result<std::string> CommandInput::ReadText(size_t limit) const {
  // Reading stops two bytes past the bound: one more may be the final LF.
  std::string text;
  Result<void> read = ForEachPiece([&](std::string_view piece) {
    text.append(piece.substr(0, limit + 2 - text.size()));
    return text.size() <= limit + 1;
  });
  if (!read) return read.failure();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.size() > limit) return TooLarge(name_, limit);
  return text;
}
