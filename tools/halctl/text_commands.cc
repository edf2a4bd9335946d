// The text commands: the OS version text the HAL reads from the registry, and re-encoding a
// file or standard input between code pages through the library's own converters, so a
// conversion can be checked by hand.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codepage/code_page_table.h"
#include "hal/vorelhal.h"
#include "platform/ce/code_page_conversion.h"
#include "runtime/hex.h"
#include "strings/dstring.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"
#include "tools/halctl/command_input.h"

namespace {

constexpr std::string_view kConvertUsage = "convert --from CP --to CP [FILE]";
// The longest line convert holds before converting it; with --json, the whole input, which
// becomes one object.
constexpr size_t kLongestConvertText = 16 * 1024 * 1024;
// A text converts in pieces that end at a line feed or a NUL: bytes that are a character of their
// own in every code page the converters take, so no character is split between two pieces.
constexpr std::string_view kPieceEnds("\n\0", 2);
// The export does not bound its buffer; a registry string value of the device is far shorter.
constexpr size_t kOsVersionBuffer = 64 * 1024;

CommandRun OsVersionCommand(CLI::App&) {
  return [](const HalLibrary& hal, const Output& out) {
    std::optional<std::string> version = OsVersion(hal);
    if (!version) {
      std::cerr << "halctl: the registry holds no OS version (HKLM\\Ident\\Desc)\n";
      return kExitDeviceFailure;
    }
    out.Print(Record().Add("os_version", *version, *version));
    return kExitOk;
  };
}

// A code page number the converters know, or a name the registry knows ("UTF-8", "ISO-8859-1").
std::optional<int32_t> ParseCodePage(const std::string& text) {
  long long number = 0;
  uint32_t codePage = ParseInt(text, number) && number > 1 && number <= 0xFFFF
                          ? static_cast<uint32_t>(number)
                          : CodePageFromName(DString(text.c_str()));
  if (codePage == kNoCodePage) return std::nullopt;
  if (codePage != kCodePageUtf8 && ce::IsValidCodePage(codePage) == ce::kFalse) return std::nullopt;
  return static_cast<int32_t>(codePage);
}

// Strings end at a NUL, so each NUL-free piece converts on its own and the NULs pass through
// (they are the byte 0 in every code page).
std::optional<std::string> Convert(const std::string& input, int32_t from, int32_t to) {
  std::string output;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = std::min(input.find('\0', start), input.size());
    DString piece(input.substr(start, end - start).c_str());
    piece.ConvertCodePage(from, to);
    if (piece.CodePage() != to) return std::nullopt;
    output.append(piece.Text(), static_cast<size_t>(piece.Length()));
    if (end < input.size()) output += '\0';
    start = end + 1;
  }
  return output;
}

struct ConvertOptions {
  std::string from;
  std::string to;
  std::optional<std::string> path;
};

// A text that arrives in pieces, converted as whole lines come in: the text form writes each
// converted piece at once, the JSON form gathers the one object it prints at the end.
class StreamConversion {
 public:
  StreamConversion(int32_t from, int32_t to, const std::string& inputName, const Output& out)
      : from_(from), to_(to), inputName_(inputName), out_(out) {}

  // False once the conversion cannot go on: `problem()` tells why, or the output has failed.
  bool Add(std::string_view bytes) {
    size_t end = bytes.find_last_of(kPieceEnds);
    size_t whole = end == std::string_view::npos ? 0 : pending_.size() + end + 1;
    pending_.append(bytes);
    total_ += bytes.size();
    if (out_.Json() && total_ > kLongestConvertText) {
      return TooLong("too large for one JSON object");
    }
    if (pending_.size() - whole > kLongestConvertText) return TooLong("a line too long");
    return whole == 0 || ConvertPending(whole);
  }

  bool Finish() {
    if (!pending_.empty() && !ConvertPending(pending_.size())) return false;
    if (!out_.Json()) return true;
    return out_.Print(
        Record().Field("from_code_page", from_).Field("to_code_page", to_).Field("hex", hex_));
  }

  const std::string& problem() const { return problem_; }

 private:
  bool ConvertPending(size_t size) {
    std::optional<std::string> converted = Convert(pending_.substr(0, size), from_, to_);
    pending_.erase(0, size);
    if (!converted) {
      problem_ = "the text could not be converted";
      return false;
    }
    if (out_.Json()) {
      hex_ += HexText(converted->data(), converted->size());
      return true;
    }
    return out_.Print(Record().Bytes(*converted));
  }

  bool TooLong(std::string_view what) {
    problem_ = inputName_ + ": " + std::string(what) + " (over " +
               std::to_string(kLongestConvertText) + " bytes)";
    return false;
  }

  int32_t from_;
  int32_t to_;
  const std::string& inputName_;
  const Output& out_;
  std::string pending_;
  size_t total_ = 0;
  std::string hex_;
  std::string problem_;
};

int RunConvert(const ConvertOptions& options, const Output& out) {
  std::optional<int32_t> codePages[2];
  const std::string* names[2] = {&options.from, &options.to};
  for (int i = 0; i < 2; ++i) {
    codePages[i] = ParseCodePage(*names[i]);
    if (!codePages[i]) {
      std::cerr << "halctl: unknown code page " << Abbreviated(*names[i]) << '\n';
      return kExitUsage;
    }
  }
  Result<CommandInput> input = CommandInput::Open(options.path);
  if (!input) {
    std::cerr << "halctl: " << input.error() << '\n';
    return kExitDeviceFailure;
  }
  StreamConversion conversion(*codePages[0], *codePages[1], input->name(), out);
  bool going = true;
  Result<bool> read = input->ForEachPiece([&](std::string_view piece) {
    going = conversion.Add(piece);
    return going;
  });
  if (!read) {
    std::cerr << "halctl: " << read.error() << '\n';
    return kExitDeviceFailure;
  }
  if (going) conversion.Finish();
  if (!conversion.problem().empty()) {
    std::cerr << "halctl: " << conversion.problem() << '\n';
    return kExitDeviceFailure;
  }
  return kExitOk;
}

CommandRun ConvertCommand(CLI::App& command) {
  auto options = std::make_shared<ConvertOptions>();
  command.add_option("--from", options->from, "the input's code page")->required();
  command.add_option("--to", options->to, "the output's code page")->required();
  command.add_option("FILE", options->path, "the input; standard input without it");
  return [options](const HalLibrary&, const Output& out) { return RunConvert(*options, out); };
}

}  // namespace

std::optional<std::string> OsVersion(const HalLibrary& hal) {
  std::vector<char> buffer(kOsVersionBuffer, '\0');
  if (hal.Get<HAL_BOOL(char*)>("HAL_GetOSVersion")(buffer.data()) == 0) return std::nullopt;
  return std::string(buffer.data());
}

std::vector<Command> TextCommands() {
  return {
      {"os-version", "os-version", "the OS version text from the registry",
       "halctl --device device.txt os-version", OsVersionCommand},
      {"convert", kConvertUsage,
       "re-encode a file or standard input (code page numbers, UTF-8)",
       "halctl convert --from UTF-8 --to 1252 notes.txt > notes-1252.txt", ConvertCommand},
  };
}
