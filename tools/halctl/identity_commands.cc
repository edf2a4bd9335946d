// The identity commands: the device's identity code and its decoding with the library key, MD5
// digests in the format md5sum writes and checks, and the base-32 group codec on its own.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "crypto/md5.h"
#include "hal/base32_codec.h"
#include "hal/machine_id_decoder.h"
#include "hal/machine_key.h"
#include "hal/vorelhal.h"
#include "platform/ce/host_facts.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"

namespace {

constexpr size_t kMachineIdBufferSize = 57;

std::string UpperHex(const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

// Each code's identifier on its own line, or "invalid" (and why on standard error).
int DecodeCodes(const std::vector<std::string>& codes, const Output& out) {
  MachineKey key;
  std::string error;
  if (!LoadMachineKey(key, error)) {
    std::cerr << "halctl: " << error << '\n';
    return kExitDeviceFailure;
  }
  bool allValid = true;
  auto decodeOne = [&](const std::string& code) {
    MachineIdDecoding decoded = DecodeMachineId(code, key);
    Record record;
    record.Field("code", code).Field("ok", decoded.valid);
    if (decoded.valid) {
      out.Print(record.Add("identifier", decoded.identifier, decoded.identifier));
      return;
    }
    allValid = false;
    out.Print(record.Add("error", decoded.error, "invalid"));
    std::cerr << "halctl: invalid code " << code << ": " << decoded.error << '\n';
  };
  if (!codes.empty()) {
    for (const std::string& code : codes) decodeOne(code);
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) decodeOne(line);
    }
  }
  return allValid ? kExitOk : kExitDeviceFailure;
}

int MachineId(const HalLibrary& hal, const Output& out) {
  char code[kMachineIdBufferSize];
  if (hal.Get<HAL_BOOL(char*)>("HAL_GetMachineID")(code) == 0) {
    MachineKey key;
    std::string error;
    if (!LoadMachineKey(key, error)) {
      std::cerr << "halctl: " << error << '\n';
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

// False (and errno) when reading fails.
bool DigestStream(std::istream& in, uint8_t digest[kMd5DigestSize]) {
  Md5Context context;
  Md5Init(context);
  std::vector<char> chunk(64 * 1024);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    Md5Update(context, chunk.data(), static_cast<size_t>(in.gcount()));
  }
  bool ok = in.eof() && !in.bad();
  Md5Final(digest, context);
  return ok;
}

int Md5Files(std::vector<std::string> names, const Output& out) {
  if (names.empty()) names.emplace_back("-");
  int result = kExitOk;
  for (const std::string& name : names) {
    uint8_t digest[kMd5DigestSize];
    bool ok = false;
    errno = 0;
    if (name == "-") {
      ok = DigestStream(std::cin, digest);
      std::cin.clear();
    } else {
      std::ifstream file(name, std::ios::binary);
      ok = file.is_open() && DigestStream(file, digest);
    }
    if (!ok) {
      std::cerr << "halctl: md5: " << name << ": "
                << (errno != 0 ? std::strerror(errno) : "cannot be read") << '\n';
      result = kExitDeviceFailure;
      continue;
    }
    std::string hex = UpperHex(digest, kMd5DigestSize);
    for (char& c : hex) c = static_cast<char>(std::tolower(c));
    out.Print(Record().Field("file", name).Add("md5", hex, DigestLine(hex, name)));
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
      std::cerr << "halctl: not hexadecimal bytes: " << operand << '\n';
      return kExitDeviceFailure;
    }
    DString code;
    BytesToCode(bytes->data(), code, static_cast<int32_t>(bytes->size()));
    out.Print(Record()
                  .Field("hex", UpperHex(bytes->data(), bytes->size()))
                  .Add("code", code.Text(), code.Text()));
    return kExitOk;
  }
  if (action == "decode") {
    std::string code = WithoutCodeSeparators(operand);
    DString hex;
    if (!DecodeGroups(DString(code.c_str()), hex)) {
      constexpr std::string_view kError = "not whole groups of code characters";
      out.Print(Record().Field("code", operand).Field("ok", false).Add("error", kError, "invalid"));
      std::cerr << "halctl: invalid code " << operand << ": " << kError << '\n';
      return kExitDeviceFailure;
    }
    DString bytes;
    int32_t count = CodeToBytes(code.c_str(), bytes);
    std::string hexText =
        UpperHex(reinterpret_cast<const uint8_t*>(bytes.Text()), static_cast<size_t>(count));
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
