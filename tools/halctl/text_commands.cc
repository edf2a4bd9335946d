// The text commands: the OS version text the HAL reads from the registry, and re-encoding a
// file or standard input between code pages through the library's own converters, so a
// conversion can be checked by hand.
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "codepage/code_page_table.h"
#include "hal/vorelhal.h"
#include "platform/ce/code_page_conversion.h"
#include "strings/dstring.h"
#include "tools/halctl/command.h"

namespace {

using Args = std::span<char* const>;

constexpr std::string_view kConvertUsage = "convert --from CP --to CP [FILE]";
// The export does not bound its buffer; a registry string value of the device is far shorter.
constexpr size_t kOsVersionBuffer = 64 * 1024;

int Usage(std::string_view usage) {
  std::cerr << "usage: halctl " << usage << '\n';
  return kExitUsage;
}

int OsVersionCommand(const HalLibrary& hal, Args args) {
  if (!args.empty()) return Usage("os-version");
  std::optional<std::string> version = OsVersion(hal);
  if (!version) {
    std::cerr << "halctl: the registry holds no OS version (HKLM\\Ident\\Desc)\n";
    return kExitDeviceFailure;
  }
  std::cout << *version << '\n';
  return kExitOk;
}

// A code page number the converters know, or a name the registry knows ("UTF-8", "ISO-8859-1").
std::optional<int32_t> ParseCodePage(const char* text) {
  long long number = 0;
  uint32_t codePage = ParseInt(text, number) && number > 1 && number <= 0xFFFF
                          ? static_cast<uint32_t>(number)
                          : CodePageFromName(DString(text));
  if (codePage == kNoCodePage) return std::nullopt;
  if (codePage != kCodePageUtf8 && ce::IsValidCodePage(codePage) == ce::kFalse) return std::nullopt;
  return static_cast<int32_t>(codePage);
}

std::optional<std::string> ReadInput(const char* path) {
  std::ostringstream content;
  if (path == nullptr) {
    content << std::cin.rdbuf();
    return content.str();
  }
  std::ifstream file(path, std::ios::binary);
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

int ConvertCommand(const HalLibrary&, Args args) {
  std::optional<int32_t> from;
  std::optional<int32_t> to;
  const char* path = nullptr;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if ((arg == "--from" || arg == "--to") && i + 1 < args.size()) {
      std::optional<int32_t> codePage = ParseCodePage(args[++i]);
      if (!codePage) {
        std::cerr << "halctl: unknown code page " << args[i] << '\n';
        return kExitUsage;
      }
      (arg == "--from" ? from : to) = codePage;
    } else if (path == nullptr && !arg.starts_with("-")) {
      path = args[i];
    } else {
      return Usage(kConvertUsage);
    }
  }
  if (!from || !to) return Usage(kConvertUsage);
  std::optional<std::string> input = ReadInput(path);
  if (!input) {
    std::cerr << "halctl: cannot read " << path << '\n';
    return kExitUsage;
  }
  std::optional<std::string> output = Convert(*input, *from, *to);
  if (!output) {
    std::cerr << "halctl: the text could not be converted\n";
    return kExitDeviceFailure;
  }
  std::cout.write(output->data(), static_cast<std::streamsize>(output->size()));
  return kExitOk;
}

}  // namespace

std::optional<std::string> OsVersion(const HalLibrary& hal) {
  std::vector<char> buffer(kOsVersionBuffer, '\0');
  if (hal.Get<HAL_BOOL(char*)>("HAL_GetOSVersion")(buffer.data()) == 0) return std::nullopt;
  return std::string(buffer.data());
}

std::vector<Command> TextCommands() {
  return {
      {"os-version", "os-version                the OS version text from the registry",
       OsVersionCommand},
      {"convert",
       "convert --from CP --to CP [FILE]   re-encode a file or standard input (code page "
       "numbers, UTF-8)",
       ConvertCommand},
  };
}
