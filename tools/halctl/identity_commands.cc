// The identity commands: the device's identity code and its decoding with the library key, MD5
// digests in the format md5sum writes and checks, and the base-32 group codec on its own.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/md5.h"
#include "fleet/machine_id_decoder.h"
#include "hal/base32_codec.h"
#include "hal/machine_key.h"
#include "hal/vorelhal.h"
#include "platform/host/host_facts.h"
#include "runtime/hex.h"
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
Result<void> ForEachLine(const CommandInput& input,
                         const std::function<bool(std::string_view line, bool cut)>& line) {
  std::string current;
  bool cut = false;
  bool more = true;
  Result<void> read = input.ForEachPiece([&](std::string_view piece) {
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

// Loads the library key the identity codes are made under into `key` (which cannot be copied).
// Each code's identifier on its own line, or "invalid" (and why on standard error).
int DecodeCodes(const std::vector<std::string>& codes, const Output& out) {
  MachineKey key;
  Result<void> loaded = LoadMachineKey(key);
  if (!loaded) return Failed(loaded.error());
  const MachineIdDecoder decoder(key);
  bool allValid = true;
  auto decodeOne = [&](std::string_view code, bool cut) {
    MachineIdDecoding decoded;
    if (cut) {
      decoded.error = "longer than any code (over " + std::to_string(kLongestCodeLine) + " bytes)";
    } else {
      decoded = decoder.Decode(code);
    }
    // The JSON fields are made only for JSON output: over many codes they would cost more than
    // the decoding.
    Record record;
    if (out.Json()) {
      record.Field("code", cut ? Quoted(code) : std::string(code)).Field("ok", decoded.valid);
      if (decoded.valid) {
        record.Field("identifier", decoded.identifier);
      } else {
        record.Field("error", decoded.error);
      }
    }
    bool printed = out.Print(record.Line(decoded.valid ? decoded.identifier : "invalid"));
    if (!decoded.valid) {
      allValid = false;
      Failed("invalid code " + Quoted(code) + ": " + decoded.error);
    }
    return printed;
  };
  if (!codes.empty()) {
    for (const std::string& code : codes) {
      if (!decodeOne(code, false)) break;
    }
    return allValid ? kExitOk : kExitDeviceFailure;
  }
  Result<CommandInput> input = CommandInput::Open(std::nullopt);
  Result<void> read = !input ? Result<void>(input.failure())
                             : ForEachLine(*input, [&](std::string_view line, bool cut) {
                                 if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                                 return line.empty() || decodeOne(line, cut);
                               });
  if (!read) return Failed(read.error());
  return allValid ? kExitOk : kExitDeviceFailure;
}

int MachineId(const HalLibrary& hal, const Output& out) {
  char code[kMachineIdBufferSize];
  if (hal.Get<HAL_BOOL(char*)>("HAL_GetMachineID")(code) == 0) {
    // The export says no more than that it failed; a key that cannot be loaded is one reason.
    MachineKey key;
    Result<void> loaded = LoadMachineKey(key);
    return Failed(loaded ? "the device gave no hardware identifier to make a code from"
                         : loaded.error());
  }
  out.Print(Record().Add("machine_id", code, code));
  return kExitOk;
}

CommandRun Id(CommandLine& line) {
  auto action = std::make_shared<std::string>();
  auto codes = std::make_shared<std::vector<std::string>>();
  line.OneOf(line.app().add_option("decode", *action, "the identifiers of the codes that follow"),
             {"decode"});
  line.app().add_option("CODE", *codes,
                        "identity codes; without any, one a line from standard input");
  // Decoding needs only the library key, not the device.
  return [action, codes](HalAccess& hal, const Output& out) {
    if (!action->empty()) return DecodeCodes(*codes, out);
    return RunOnDevice(hal, out, MachineId);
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
  if (!input) return input.failure();
  Md5Context context;
  Md5Init(context);
  Result<void> read = input->ForEachPiece([&](std::string_view piece) {
    Md5Update(context, piece.data(), piece.size());
    return true;
  });
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, context);
  if (!read) return read.failure();
  return HexText(digest, kMd5DigestSize, true);
}

// As md5sum: an input that cannot be read is reported and the others are still digested.
int Md5Files(std::vector<std::string> names, const Output& out) {
  if (names.empty()) names.emplace_back("-");
  int result = kExitOk;
  for (const std::string& name : names) {
    Result<std::string> hex = Md5Of(name);
    if (!hex) {
      result = Failed(hex.error());
    } else if (!out.Print(Record().Field("file", name).Add("md5", *hex, DigestLine(*hex, name)))) {
      break;
    }
  }
  return result;
}

CommandRun Md5(CommandLine& line) {
  auto files = std::make_shared<std::vector<std::string>>();
  line.app().add_option("FILE", *files, "files to digest; - or none for standard input");
  return Offline([files](const Output& out) { return Md5Files(*files, out); });
}

int Base32Run(std::string_view action, std::string_view operand, const Output& out) {
  if (action == "encode") {
    auto bytes = ce::ParseHexBytes(operand);
    if (!bytes) return Failed("not hexadecimal bytes: " + Quoted(operand), kExitUsage);
    DString code;
    BytesToCode(bytes->data(), code, static_cast<int32_t>(bytes->size()));
    out.Print(Record()
                  .Field("hex", HexText(bytes->data(), bytes->size()))
                  .Add("code", code.Text(), code.Text()));
    return kExitOk;
  }
  std::string code = WithoutCodeSeparators(operand);
  DString hex;
  if (!DecodeGroups(DString(code.c_str()), hex)) {
    constexpr std::string_view kError = "not whole groups of code characters";
    out.Print(Record().Field("code", operand).Field("ok", false).Add("error", kError, "invalid"));
    return Failed("invalid code " + Quoted(operand) + ": " + std::string(kError));
  }
  DString bytes;
  int32_t count = CodeToBytes(code.c_str(), bytes);
  std::string hexText = HexText(bytes.Text(), static_cast<size_t>(count));
  out.Print(Record().Field("code", operand).Field("ok", true).Add("hex", hexText, hexText));
  return kExitOk;
}

CommandRun Base32(CommandLine& line) {
  auto action = std::make_shared<std::string>();
  auto operand = std::make_shared<std::string>();
  line.OneOf(line.app().add_option("ACTION", *action, "what to do with the operand")->required(),
             {"encode", "decode"});
  line.app()
      .add_option("OPERAND", *operand, "hexadecimal bytes to encode, or a code to decode")
      ->required();
  return Offline(
      [action, operand](const Output& out) { return Base32Run(*action, *operand, out); });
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
