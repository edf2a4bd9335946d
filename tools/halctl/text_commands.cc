// The text commands: the OS version text the HAL reads from the registry, and re-encoding a
// file or standard input between code pages through the library's own converters, so a
// conversion can be checked by hand.
#include <algorithm>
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

CommandRun OsVersionCommand(CommandLine&) {
  return OnDevice([](const HalLibrary& hal, const Output& out) {
    std::optional<std::string> version = OsVersion(hal);
    if (!version) return Failed("the registry holds no OS version (HKLM\\Ident\\Desc)");
    out.Print(Record().Add("os_version", *version, *version));
    return kExitOk;
  });
}

// The code page numbers the converters know, in increasing order.
const std::vector<std::string>& CodePageNumbers() {
  static const std::vector<std::string> numbers = [] {
    std::vector<std::string> known;
    // 0 reads as 1252 and is no code page of its own.
    for (uint32_t number = 1; number <= 0xFFFF; ++number) {
      if (number == kCodePageUtf8 || ce::IsValidCodePage(number) != ce::kFalse) {
        known.push_back(std::to_string(number));
      }
    }
    return known;
  }();
  return numbers;
}

// A code page number the converters know, or a name the registry knows ("UTF-8", "ISO-8859-1"),
// written as its number.
std::string CheckCodePage(std::string& text) {
  std::optional<long long> number = ParseInt(text);
  std::string written =
      number ? std::to_string(*number) : std::to_string(CodePageFromName(DString(text.c_str())));
  const std::vector<std::string>& numbers = CodePageNumbers();
  if (std::find(numbers.begin(), numbers.end(), written) == numbers.end()) {
    return "unknown code page " + Abbreviated(text);
  }
  text = written;
  return {};
}

// Strings end at a NUL, so each NUL-free piece converts on its own and the NULs pass through
// (they are the byte 0 in every code page).
Result<std::string> Convert(const std::string& input, int32_t from, int32_t to) {
  std::string output;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = std::min(input.find('\0', start), input.size());
    DString piece(input.substr(start, end - start).c_str());
    piece.ConvertCodePage(from, to);
    if (piece.CodePage() != to) return Failure{"the text could not be converted"};
    output.append(piece.Text(), static_cast<size_t>(piece.Length()));
    if (end < input.size()) output += '\0';
    start = end + 1;
  }
  return output;
}

struct ConvertOptions {
  int32_t from = 0;
  int32_t to = 0;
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
    Result<std::string> converted = Convert(pending_.substr(0, size), from_, to_);
    pending_.erase(0, size);
    if (!converted) {
      problem_ = converted.error();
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
  Result<CommandInput> input = CommandInput::Open(options.path);
  if (!input) return Failed(input.error());
  StreamConversion conversion(options.from, options.to, input->name(), out);
  bool going = true;
  Result<bool> read = input->ForEachPiece([&](std::string_view piece) {
    going = conversion.Add(piece);
    return going;
  });
  if (!read) return Failed(read.error());
  if (going) conversion.Finish();
  if (!conversion.problem().empty()) return Failed(conversion.problem());
  return kExitOk;
}

CommandRun ConvertCommand(CommandLine& line) {
  auto options = std::make_shared<ConvertOptions>();
  struct CodePageOption {
    const char* name;
    int32_t* codePage;
    const char* help;
  };
  for (const CodePageOption& option : {CodePageOption{"--from", &options->from, "the input's"},
                                       CodePageOption{"--to", &options->to, "the output's"}}) {
    std::string help = std::string(option.help) +
                       " code page: a number, or a name the registry knows such as UTF-8";
    line.Completes(line.app()
                       .add_option(option.name, *option.codePage, help)
                       ->required()
                       ->transform(SelfExplainedCheck(CheckCodePage)),
                   CodePageNumbers());
  }
  line.app().add_option("FILE", options->path, "the input; standard input without it");
  return Offline([options](const Output& out) { return RunConvert(*options, out); });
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
      {"convert", kConvertUsage, "re-encode a file or standard input (code page numbers, UTF-8)",
       "halctl convert --from UTF-8 --to 1252 notes.txt > notes-1252.txt", ConvertCommand},
  };
}
