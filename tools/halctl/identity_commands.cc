// The identity commands: the device's identity code and its decoding with the library key, MD5
// digests in the format md5sum writes and checks, and the base-32 group codec on its own.
#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/md5.h"
#include "hal/base32_codec.h"
#include "runtime/hex.h"
#include "tools/halctl/machine_id_decoder.h"
#include "hal/machine_key.h"
#include "hal/vorelhal.h"
#include "platform/ce/host_facts.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"
#include "tools/halctl/command_input.h"

namespace {

constexpr size_t kMachineIdBufferSize = 57;
// A line of standard input is a code with separators, far shorter than this; a longer one is
// judged by its start, and the rest of it is not kept.
constexpr size_t kLongestCodeLine = 1024;

// Hands each line of `input` to `line` without its line end: at most kLongestCodeLine bytes of
// it, `cut` telling that there were more. Stops early when `line` answers false.
Result<bool> ForEachLine(const CommandInput& input,
                         const std::function<bool(std::string_view line, bool cut)>& line) {
  std::string current;
  bool cut = false;
  bool more = true;
  Result<bool> read = input.ForEachPiece([&](std::string_view piece) {
    while (more && !piece.empty()) {
      size_t end = std::min(piece.find('\n'), piece.size());
      size_t room = kLongestCodeLine - current.size();
      current.append(piece.substr(0, std::min(end, room)));
      cut = cut || end > room;
      if (end == piece.size()) break;
      more = line(current, cut);
      current.clear();
      cut = false;
      piece.remove_prefix(end + 1);
    }
    return more;
  });
  if (read && more && (!current.empty() || cut)) line(current, cut);
  return read;
}

// Each code's identifier on its own line, or "invalid" (and why on standard error).
int DecodeCodes(const std::vector<std::string>& codes, const Output& out) {
  MachineKey key;
  if (Result<bool> loaded = LoadMachineKey(key); !loaded) {
    std::cerr << "halctl: " << loaded.error() << '\n';
    return kExitDeviceFailure;
  }
  bool allValid = true;
  auto decodeOne = [&](std::string_view code, bool cut) {
    MachineIdDecoding decoded;
    if (cut) {
      decoded.error = "longer than any code (over " + std::to_string(kLongestCodeLine) + " bytes)";
    } else {
      decoded = DecodeMachineId(code, key);
    }
    Record record;
    record.Field("code", cut ? Abbreviated(code) : std::string(code)).Field("ok", decoded.valid);
    if (decoded.valid) {
      return out.Print(record.Add("identifier", decoded.identifier, decoded.identifier));
    }
    allValid = false;
    bool printed = out.Print(record.Add("error", decoded.error, "invalid"));
    std::cerr << "halctl: invalid code " << Abbreviated(code) << ": " << decoded.error << '\n';
    return printed;
  };
  if (!codes.empty()) {
    for (const std::string& code : codes) {
      if (!decodeOne(code, false)) break;
    }
    return allValid ? kExitOk : kExitDeviceFailure;
  }
  Result<CommandInput> input = CommandInput::Open(std::nullopt);
  Result<bool> read = !input ? Result<bool>(Failure{input.error()})
                             : ForEachLine(*input, [&](std::string_view line, bool cut) {
                                 if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                                 return line.empty() || decodeOne(line, cut);
                               });
  if (!read) {
    std::cerr << "halctl: " << read.error() << '\n';
    return kExitDeviceFailure;
  }
  return allValid ? kExitOk : kExitDeviceFailure;
}

int MachineId(const HalLibrary& hal, const Output& out) {
  char code[kMachineIdBufferSize];
  if (hal.Get<HAL_BOOL(char*)>("HAL_GetMachineID")(code) == 0) {
    MachineKey key;
    if (Result<bool> loaded = LoadMachineKey(key); !loaded) {
      std::cerr << "halctl: " << loaded.error() << '\n';
    } else {
      std::cerr << "halctl: the device gave no hardware identifier to make a code from\n";
    }
    return kExitDeviceFailure;
  }
  out.Print(Record().Add("machine_id", code, code));
  return kExitOk;
}

CommandRun Id(CLI::App& command) {
  auto action = std::make_shared<std::string>();
  auto codes = std::make_shared<std::vector<std::string>>();
  command.add_option("decode", *action, "decode: the identifiers of the codes that follow");
  command.add_option("CODE", *codes, "identity codes; without any, one a line from standard input");
  return [action, codes](const HalLibrary& hal, const Output& out) {
    if (*action == "decode") return DecodeCodes(*codes, out);
    if (!action->empty()) return Usage("id [decode [CODE...]]");
    return MachineId(hal, out);
  };
}

// md5sum marks a name holding a backslash, line feed or carriage return with a leading backslash
// and escapes those characters, so that every digest line stays one line.
std::string DigestLine(std::string_view hex, std::string_view name) {
  std::string escaped;
  bool marked = false;
  for (char c : name) {
    if (c == '\\' || c == '\n' || c == '\r') {
      marked = true;
      escaped += '\\';
      escaped += c == '\\' ? '\\' : (c == '\n' ? 'n' : 'r');
    } else {
      escaped += c;
    }
  }
  return (marked ? "\\" : "") + std::string(hex) + "  " + escaped;
}

// The digest of the input named `name` ("-" for standard input), read as it arrives.
Result<std::string> Md5Of(const std::string& name) {
  Result<CommandInput> input =
      CommandInput::Open(name == "-" ? std::nullopt : std::optional<std::string>(name));
  if (!input) return Failure{input.error()};
  Md5Context context;
  Md5Init(context);
  Result<bool> read = input->ForEachPiece([&](std::string_view piece) {
    Md5Update(context, piece.data(), piece.size());
    return true;
  });
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, context);
  if (!read) return Failure{read.error()};
  std::string hex = HexText(digest, kMd5DigestSize);
  for (char& c : hex) c = static_cast<char>(std::tolower(c));
  return hex;
}

// As md5sum: an input that cannot be read is reported and the others are still digested.
int Md5Files(std::vector<std::string> names, const Output& out) {
  if (names.empty()) names.emplace_back("-");
  int result = kExitOk;
  for (const std::string& name : names) {
    Result<std::string> hex = Md5Of(name);
    if (!hex) {
      std::cerr << "halctl: " << hex.error() << '\n';
      result = kExitDeviceFailure;
    } else if (!out.Print(Record().Field("file", name).Add("md5", *hex, DigestLine(*hex, name)))) {
      break;
    }
  }
  return result;
}

CommandRun Md5(CLI::App& command) {
  auto files = std::make_shared<std::vector<std::string>>();
  command.add_option("FILE", *files, "files to digest; - or none for standard input");
  return [files](const HalLibrary&, const Output& out) { return Md5Files(*files, out); };
}

constexpr std::string_view kBase32Usage = "base32 encode HEX | base32 decode CODE";

int Base32Run(std::string_view action, std::string_view operand, const Output& out) {
  if (action == "encode") {
    auto bytes = ce::ParseHexBytes(operand);
    if (!bytes) {
      std::cerr << "halctl: not hexadecimal bytes: " << Abbreviated(operand) << '\n';
      return kExitDeviceFailure;
    }
    DString code;
    BytesToCode(bytes->data(), code, static_cast<int32_t>(bytes->size()));
    out.Print(Record()
                  .Field("hex", HexText(bytes->data(), bytes->size()))
                  .Add("code", code.Text(), code.Text()));
    return kExitOk;
  }
  if (action == "decode") {
    std::string code = WithoutCodeSeparators(operand);
    DString hex;
    if (!DecodeGroups(DString(code.c_str()), hex)) {
      constexpr std::string_view kError = "not whole groups of code characters";
      out.Print(Record().Field("code", operand).Field("ok", false).Add("error", kError, "invalid"));
      std::cerr << "halctl: invalid code " << Abbreviated(operand) << ": " << kError << '\n';
      return kExitDeviceFailure;
    }
    DString bytes;
    int32_t count = CodeToBytes(code.c_str(), bytes);
    std::string hexText =
        HexText(bytes.Text(), static_cast<size_t>(count));
    out.Print(Record().Field("code", operand).Field("ok", true).Add("hex", hexText, hexText));
    return kExitOk;
  }
  return Usage(kBase32Usage);
}

CommandRun Base32(CLI::App& command) {
  auto action = std::make_shared<std::string>();
  auto operand = std::make_shared<std::string>();
  command.add_option("ACTION", *action, "encode or decode")->required();
  command.add_option("OPERAND", *operand, "hexadecimal bytes to encode, or a code to decode")
      ->required();
  return [action, operand](const HalLibrary&, const Output& out) {
    return Base32Run(*action, *operand, out);
  };
}

}  // namespace

std::vector<Command> IdentityCommands() {
  return {
      {"id", "id [decode [CODE...]]", "the identity code, or the identifiers of codes",
       "halctl id\nhalctl id | halctl id decode --json", Id},
      {"md5", "md5 [FILE...]", "MD5 digests as md5sum prints them",
       "halctl md5 firmware.bin > firmware.md5 && md5sum -c firmware.md5", Md5},
      {"base32", "base32 encode|decode ARG", "hexadecimal bytes to a code, or a code to bytes",
       "halctl base32 encode 0102\nhalctl base32 decode W4XW-WWWW", Base32},
  };
}
