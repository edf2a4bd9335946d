// The text commands: the OS version text the HAL reads from the registry, and re-encoding a
// file or standard input between code pages through the library's own converters, so a
// conversion can be checked by hand.
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codepage/code_page_names.h"
#include "codepage/code_page_stream.h"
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
// Input read at once.
constexpr size_t kConvertBlock = 1024 * 1024;
// With --json the whole input becomes one object, so it is held, up to this size.
constexpr size_t kLongestJsonText = 16 * 1024 * 1024;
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
    return "unknown code page " + Quoted(text);
  }
  text = written;
  return {};
}

struct ConvertOptions {
  int32_t from = 0;
  int32_t to = 0;
  std::optional<std::string> path;
};

// The input streams through the library's conversion a block at a time: the text form writes what
// each block converts at once, the JSON form gathers the one object it prints at the end.
int RunConvert(const ConvertOptions& options, const Output& out) {
  Result<CommandInput> input = CommandInput::Open(options.path);
  if (!input) return Failed(input.error());
  Result<std::unique_ptr<CodePageStream>> stream = CodePageStream::Open(
      g_codePages, static_cast<uint32_t>(options.from), static_cast<uint32_t>(options.to));
  if (!stream) return Failed(stream.error());
  std::string hex;
  std::string converted;
  // False once the output failed, which the command's end reports.
  auto deliver = [&]() {
    bool written = true;
    if (out.Json()) {
      hex += HexText(converted.data(), converted.size());
    } else if (!converted.empty()) {
      written = out.Print(Record().Bytes(converted));
    }
    converted.clear();
    return written;
  };
  std::vector<char> block(kConvertBlock);
  size_t total = 0;
  for (;;) {
    Result<size_t> got = ReadSome(input->fd(), input->name(), block.data(), block.size());
    if (!got) return Failed(got.error());
    if (*got == 0) break;
    total += *got;
    if (out.Json() && total > kLongestJsonText) {
      return Failed(input->name() + ": too large for one JSON object (over " +
                    std::to_string(kLongestJsonText) + " bytes)");
    }
    Result<StreamReport> report = (*stream)->Convert({block.data(), *got}, converted);
    if (!report) return Failed(input->name() + ": " + report.error());
    if (!deliver()) return kExitOk;
  }
  Result<StreamReport> finished = (*stream)->Finish(converted);
  if (!finished) return Failed(input->name() + ": " + finished.error());
  if (deliver() && out.Json()) {
    out.Print(Record()
                  .Field("from_code_page", options.from)
                  .Field("to_code_page", options.to)
                  .Field("hex", hex));
  }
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
