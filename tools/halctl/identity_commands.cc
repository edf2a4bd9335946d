// The identity commands: the device's identity code and its decoding with the library key, MD5
// digests in the format md5sum writes and checks, and the base-32 group codec on its own.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "crypto/md5.h"
#include "hal/base32_codec.h"
#include "hal/machine_id_decoder.h"
#include "hal/machine_key.h"
#include "hal/vorelhal.h"
#include "platform/ce/host_facts.h"
#include "tools/halctl/command.h"

namespace {

using Args = std::span<char* const>;

constexpr size_t kMachineIdBufferSize = 57;

int Usage(std::string_view usage) {
  std::cerr << "usage: halctl " << usage << '\n';
  return kExitUsage;
}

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
int DecodeCodes(Args codes) {
  MachineKey key;
  std::string error;
  if (!LoadMachineKey(key, error)) {
    std::cerr << "halctl: " << error << '\n';
    return kExitDeviceFailure;
  }
  bool allValid = true;
  auto decodeOne = [&](const std::string& code) {
    MachineIdDecoding decoded = DecodeMachineId(code, key);
    if (decoded.valid) {
      std::cout << decoded.identifier << '\n';
      return;
    }
    allValid = false;
    std::cout << "invalid\n";
    std::cerr << "halctl: invalid code " << code << ": " << decoded.error << '\n';
  };
  if (!codes.empty()) {
    for (const char* code : codes) decodeOne(code);
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) decodeOne(line);
    }
  }
  return allValid ? kExitOk : kExitDeviceFailure;
}

int Id(const HalLibrary& hal, Args args) {
  if (!args.empty() && std::string_view(args[0]) == "decode") return DecodeCodes(args.subspan(1));
  if (!args.empty()) return Usage("id [decode [CODE...]]");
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
  std::cout << code << '\n';
  return kExitOk;
}

// md5sum marks a name holding a backslash, line feed or carriage return with a leading backslash
// and escapes those characters, so that every digest line stays one line.
void PrintDigestLine(const uint8_t digest[kMd5DigestSize], std::string_view name) {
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
  std::string hex = UpperHex(digest, kMd5DigestSize);
  for (char& c : hex) c = static_cast<char>(std::tolower(c));
  std::cout << (marked ? "\\" : "") << hex << "  " << escaped << '\n';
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

int Md5(const HalLibrary&, Args args) {
  std::vector<std::string> names(args.begin(), args.end());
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
    PrintDigestLine(digest, name);
  }
  return result;
}

int Base32(const HalLibrary&, Args args) {
  constexpr std::string_view kUsage = "base32 encode HEX | base32 decode CODE";
  if (args.size() != 2) return Usage(kUsage);
  std::string_view action = args[0];
  std::string_view operand = args[1];
  if (action == "encode") {
    auto bytes = ce::ParseHexBytes(operand);
    if (!bytes) {
      std::cerr << "halctl: not hexadecimal bytes: " << operand << '\n';
      return kExitDeviceFailure;
    }
    DString code;
    BytesToCode(bytes->data(), code, static_cast<int32_t>(bytes->size()));
    std::cout << code.Text() << '\n';
    return kExitOk;
  }
  if (action == "decode") {
    std::string code = WithoutCodeSeparators(operand);
    DString hex;
    if (!DecodeGroups(DString(code.c_str()), hex)) {
      std::cout << "invalid\n";
      std::cerr << "halctl: invalid code " << operand << ": not whole groups of code characters\n";
      return kExitDeviceFailure;
    }
    DString bytes;
    int32_t count = CodeToBytes(code.c_str(), bytes);
    std::cout << UpperHex(reinterpret_cast<const uint8_t*>(bytes.Text()),
                          static_cast<size_t>(count))
              << '\n';
    return kExitOk;
  }
  return Usage(kUsage);
}

}  // namespace

std::vector<Command> IdentityCommands() {
  return {
      {"id", "id [decode [CODE...]]     the identity code, or the identifiers of codes", Id},
      {"md5", "md5 [FILE...]             MD5 digests as md5sum prints them", Md5},
      {"base32", "base32 encode|decode ARG  hexadecimal bytes to a code, or a code to bytes",
       Base32},
  };
}
