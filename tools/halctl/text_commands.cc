// The text commands: the OS version text the HAL reads from the registry, and re-encoding a
// file or standard input between code pages through the library's own converters, so a
// conversion can be checked by hand.
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "codepage/code_page_table.h"
#include "hal/vorelhal.h"
#include "platform/ce/code_page_conversion.h"
#include "strings/dstring.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"

namespace {

constexpr std::string_view kConvertUsage = "convert --from CP --to CP [FILE]";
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

std::optional<std::string> ReadInput(const std::optional<std::string>& path) {
  std::ostringstream content;
  if (!path) {
    content << std::cin.rdbuf();
    return content.str();
  }
  std::ifstream file(*path, std::ios::binary);
  if (!file) return std::nullopt;
  content << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return content.str();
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

std::string UpperHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

int RunConvert(const ConvertOptions& options, const Output& out) {
  std::optional<int32_t> codePages[2];
  const std::string* names[2] = {&options.from, &options.to};
  for (int i = 0; i < 2; ++i) {
    codePages[i] = ParseCodePage(*names[i]);
    if (!codePages[i]) {
      std::cerr << "halctl: unknown code page " << *names[i] << '\n';
      return kExitUsage;
    }
  }
  std::optional<std::string> input = ReadInput(options.path);
  if (!input) {
    std::cerr << "halctl: cannot read " << *options.path << '\n';
    return kExitUsage;
  }
  std::optional<std::string> output = Convert(*input, *codePages[0], *codePages[1]);
  if (!output) {
    std::cerr << "halctl: the text could not be converted\n";
    return kExitDeviceFailure;
  }
  out.Print(Record()
                .Field("from_code_page", *codePages[0])
                .Field("to_code_page", *codePages[1])
                .Field("hex", UpperHex(*output))
                .Bytes(*output));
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
