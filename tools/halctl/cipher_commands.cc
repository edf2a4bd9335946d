// The cipher command: a text from standard input through one of the library's text ciphers, picked
// by name. The key text comes from the first line of a file, never from the command line, where
// other users could read it in the process list.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "crypto/crypt_znt.h"
#include "crypto/secure_wipe.h"
#include "crypto/wipe_text.h"
#include "runtime/file_read.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"
#include "tools/halctl/command_input.h"

namespace {

constexpr std::string_view kUsage = "cipher NAME encrypt|decrypt|digest [--key-file FILE]";
// A key text is one short line; the whole text is held in memory to go through the cipher.
constexpr size_t kKeyFileLimit = 4096;
constexpr size_t kTextLimit = 1024 * 1024;

struct CipherOptions {
  std::string name;
  std::string operation;
  std::optional<std::string> keyFile;
};

// Drops one LF from the end; the result is printed with one, so any text, a final CR included,
// goes through a pipe of halctl commands unchanged.
void DropLineFeed(std::string& text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
}

// The key file's first line without its line ending; false (and why on standard error) when the
// file is not a regular file that can be read, or the line holds a NUL byte, which a key text
// cannot carry.
bool ReadKeyText(const std::string& path, std::string& key) {
  Result<std::string> content = ReadWholeFile(path, kKeyFileLimit, FileKind::kRegular);
  if (!content) {
    std::cerr << "halctl: key file " << content.error() << '\n';
    return false;
  }
  key.assign(*content, 0, std::min(content->find('\n'), content->size()));
  SecureWipe(content->data(), content->size());
  // A key file written on Windows ends its line with CR LF.
  if (!key.empty() && key.back() == '\r') key.pop_back();
  if (key.find('\0') != std::string::npos) {
    std::cerr << "halctl: key file " << path << ": the first line holds a NUL byte\n";
    return false;
  }
  return true;
}

// The shift scramblers give one byte for each byte of the text, except that a byte which shifts
// to 0 ends their result there.
bool ShiftsBytes(std::string_view name) {
  return name == "crypt23" || name == "NSM";
}

// The text is standard input without its final LF.
int RunCipher(const CipherOptions& options, const Output& out) {
  const char* name = options.name.c_str();
  std::string_view operation = options.operation;
  if (operation != "encrypt" && operation != "decrypt" && operation != "digest") {
    return Usage(kUsage);
  }
  if (!TCryptZNT::Knows(name)) {
    std::cerr << "halctl: unknown cipher " << Abbreviated(options.name)
              << " (ZNT7, MD5, crypt23, NSM, TwoFish)\n";
    return kExitUsage;
  }

  TCryptZNT cipher(name);
  if (options.keyFile) {
    std::string key;
    bool read = ReadKeyText(*options.keyFile, key);
    DString keyText(read ? key.c_str() : nullptr);
    cipher.SetKey(keyText);
    WipeText(keyText);
    SecureWipe(key.data(), key.size());
    if (!read) return kExitDeviceFailure;
  }

  Result<CommandInput> standardInput = CommandInput::Open(std::nullopt);
  Result<std::string> text = standardInput ? standardInput->ReadAll(kTextLimit)
                                           : Result<std::string>(Failure{standardInput.error()});
  if (!text) {
    std::cerr << "halctl: " << text.error() << '\n';
    return kExitDeviceFailure;
  }
  DropLineFeed(*text);
  if (text->find('\0') != std::string::npos) {
    std::cerr << "halctl: standard input holds a NUL byte; the ciphers take texts\n";
    SecureWipe(text->data(), text->size());
    return kExitDeviceFailure;
  }
  DString input(text->c_str());
  SecureWipe(text->data(), text->size());
  DString output;

  if (operation == "encrypt") {
    cipher.Encrypt(input, output);
    // Only a refusal leaves no text for a non-empty input: TwoFish without a key, or a cipher
    // that does not encipher.
    if (output.IsEmpty() && !input.IsEmpty() && !ShiftsBytes(name)) {
      std::cerr << "halctl: " << name << " gave no enciphered text"
                << (options.keyFile ? "" : " (no --key-file given)") << '\n';
      return kExitDeviceFailure;
    }
  } else if (operation == "decrypt") {
    if (!cipher.Decrypt(input, output)) {
      std::cerr << "halctl: " << name << " could not decipher the text\n";
      return kExitDeviceFailure;
    }
  } else {
    // The digest's result is false by contract; a cipher without a digest writes nothing.
    cipher.Digest(input, output);
    if (output.IsEmpty()) {
      std::cerr << "halctl: " << name << " gives no digest\n";
      return kExitDeviceFailure;
    }
  }
  if (ShiftsBytes(name) && output.Length() < input.Length()) {
    std::cerr << "halctl: " << name << ": a byte shifted to 0 and ended the text there: kept "
              << output.Length() << " of " << input.Length() << " bytes\n";
    WipeText(output);
    return kExitDeviceFailure;
  }
  Record record;
  record.Field("cipher", options.name).Field("operation", options.operation);
  out.Print(record.Add("text", output.Text(), output.Text()));
  return kExitOk;
}

CommandRun Cipher(CLI::App& command) {
  auto options = std::make_shared<CipherOptions>();
  command.add_option("NAME", options->name, "ZNT7, MD5, crypt23, NSM or TwoFish")->required();
  command.add_option("OPERATION", options->operation, "encrypt, decrypt or digest")->required();
  command.add_option("--key-file", options->keyFile, "the key text is this file's first line");
  return [options](const HalLibrary&, const Output& out) { return RunCipher(*options, out); };
}

}  // namespace

std::vector<Command> CipherCommands() {
  return {{"cipher", kUsage,
           "standard input through a text cipher (ZNT7, MD5, crypt23, NSM, TwoFish)",
           "echo hello | halctl cipher TwoFish encrypt --key-file key.txt\n"
           "printf abc | halctl cipher MD5 digest --json",
           Cipher}};
}
