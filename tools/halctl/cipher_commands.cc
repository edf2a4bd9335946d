// The cipher command: a text from standard input through one of the library's text ciphers, picked
// by name. The key text comes from the first line of a file, never from the command line, where
// other users could read it in the process list.
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "crypto/crypt_znt.h"
#include "crypto/secure_wipe.h"
#include "crypto/wipe_text.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"

namespace {

constexpr std::string_view kUsage = "cipher NAME encrypt|decrypt|digest [--key-file FILE]";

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
// file cannot be read or the line holds a NUL byte, which a key text cannot carry.
bool ReadKeyText(const std::string& path, std::string& key) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "halctl: cannot read the key file " << path << '\n';
    return false;
  }
  std::getline(file, key);
  // A key file written on Windows ends its line with CR LF.
  if (!key.empty() && key.back() == '\r') key.pop_back();
  if (key.find('\0') != std::string::npos) {
    std::cerr << "halctl: the key file's first line holds a NUL byte\n";
    return false;
  }
  return true;
}

std::string ReadStandardInput() {
  std::string text;
  char buffer[4096];
  while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(std::cin.gcount()));
  }
  SecureWipe(buffer, sizeof buffer);
  return text;
}

// The text is standard input without its final LF.
int RunCipher(const CipherOptions& options, const Output& out) {
  const char* name = options.name.c_str();
  std::string_view operation = options.operation;
  if (operation != "encrypt" && operation != "decrypt" && operation != "digest") {
    return Usage(kUsage);
  }
  if (!TCryptZNT::Knows(name)) {
    std::cerr << "halctl: unknown cipher " << name << " (ZNT7, MD5, crypt23, NSM, TwoFish)\n";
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
    if (!read) return kExitUsage;
  }

  std::string text = ReadStandardInput();
  DropLineFeed(text);
  if (text.find('\0') != std::string::npos) {
    std::cerr << "halctl: the input holds a NUL byte; the ciphers take texts\n";
    return kExitUsage;
  }
  DString input(text.c_str());
  SecureWipe(text.data(), text.size());
  DString output;

  if (operation == "encrypt") {
    cipher.Encrypt(input, output);
    // Only a refusal leaves no text for a non-empty input: TwoFish without a key, a cipher that
    // does not encipher, or a scrambled byte that came out as NUL.
    if (output.IsEmpty() && !input.IsEmpty()) {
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
  Record record;
  record.Field("cipher", options.name).Field("operation", options.operation);
  return out.Print(record.Add("text", output.Text(), output.Text())) ? kExitOk
                                                                      : kExitDeviceFailure;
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
