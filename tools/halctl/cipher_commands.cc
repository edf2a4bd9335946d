// The cipher command: a text from standard input through one of the library's text ciphers, picked
// by name. The key text comes from the first line of a file, never from the command line, where
// other users could read it in the process list.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/crypt_znt.h"
#include "crypto/secure_wipe.h"
#include "crypto/wipe_text.h"
#include "runtime/file_read.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"
#include "tools/halctl/command_input.h"

namespace {

constexpr std::string_view kUsage = "cipher NAME encrypt|decrypt|digest [--key-file FILE]";
// The names TCryptZNT picks a cipher by.
const std::vector<std::string> kCipherNames = {"ZNT7", "MD5", "crypt23", "NSM", "TwoFish"};
// A key text is one short line; the whole text is held in memory to go through the cipher.
constexpr size_t kKeyFileLimit = 4096;
constexpr size_t kTextLimit = 1024 * 1024;

struct CipherOptions {
  std::string name;
  std::string operation;
  std::optional<std::string> keyFile;
};

// The key file's first line without its line ending; why not, when the file is not a regular file
// that can be read, or the line holds a NUL byte, which a key text cannot carry.
Result<std::string> ReadKeyText(const std::string& path) {
  Result<std::string> content = ReadWholeFile(path, kKeyFileLimit, FileKind::kRegular);
  if (!content) return content.failure("key file " + QuotingIn(content.error(), path));
  std::string key(*content, 0, std::min(content->find('\n'), content->size()));
  SecureWipe(content->data(), content->size());
  // A key file written on Windows ends its line with CR LF.
  if (!key.empty() && key.back() == '\r') key.pop_back();
  if (key.find('\0') != std::string::npos) {
    SecureWipe(key.data(), key.size());
    return Failure{"key file " + Quoted(path) + ": the first line holds a NUL byte",
                   ErrorCode::kInvalidInput};
  }
  return key;
}

// The shift scramblers give one byte for each byte of the text, except that a byte which shifts
// to 0 ends their result there.
bool ShiftsBytes(std::string_view name) {
  return name == "crypt23" || name == "NSM";
}

// The text is standard input without its final LF; the result is printed with one, so any text,
// a final CR included, goes through a pipe of halctl commands unchanged.
int RunCipher(const CipherOptions& options, const Output& out) {
  const char* name = options.name.c_str();
  std::string_view operation = options.operation;
  TCryptZNT cipher(name);
  if (options.keyFile) {
    Result<std::string> key = ReadKeyText(*options.keyFile);
    // A key that cannot be read still replaces the cipher's key with none.
    DString keyText(key ? key->c_str() : nullptr);
    cipher.SetKey(keyText);
    WipeText(keyText);
    if (!key) return Failed(key.error());
    SecureWipe(key->data(), key->size());
  }

  Result<CommandInput> standardInput = CommandInput::Open(std::nullopt);
  Result<std::string> text = standardInput ? standardInput->ReadText(kTextLimit)
                                           : Result<std::string>(standardInput.failure());
  if (!text) return Failed(text.error());
  if (text->find('\0') != std::string::npos) {
    SecureWipe(text->data(), text->size());
    return Failed("standard input holds a NUL byte; the ciphers take texts");
  }
  DString input(text->c_str());
  SecureWipe(text->data(), text->size());
  DString output;

  if (operation == "encrypt") {
    cipher.Encrypt(input, output);
    // Only a refusal leaves no text for a non-empty input: TwoFish without a key, or a cipher
    // that does not encipher.
    if (output.IsEmpty() && !input.IsEmpty() && !ShiftsBytes(name)) {
      return Failed(options.name + " gave no enciphered text" +
                    (options.keyFile ? "" : " (no --key-file given)"));
    }
  } else if (operation == "decrypt") {
    if (!cipher.Decrypt(input, output)) {
      return Failed(options.name + " could not decipher the text");
    }
  } else {
    // The digest's result is false by contract; a cipher without a digest writes nothing.
    cipher.Digest(input, output);
    if (output.IsEmpty()) return Failed(options.name + " gives no digest");
  }
  if (ShiftsBytes(name) && output.Length() < input.Length()) {
    std::string kept = std::to_string(output.Length()) + " of " + std::to_string(input.Length());
    WipeText(output);
    return Failed(options.name + ": a byte shifted to 0 and ended the text there: kept " + kept +
                  " bytes");
  }
  Record record;
  record.Field("cipher", options.name).Field("operation", options.operation);
  out.Print(record.Add("text", output.Text(), output.Text()));
  return kExitOk;
}

// "ZNT7, MD5, crypt23, NSM, TwoFish"
std::string CipherList() {
  return Joined(kCipherNames, ", ");
}

std::string UnknownCipher(std::string& name) {
  if (std::find(kCipherNames.begin(), kCipherNames.end(), name) != kCipherNames.end()) return {};
  return "unknown cipher " + Quoted(name) + " (" + CipherList() + ")";
}

CommandRun Cipher(CommandLine& line) {
  auto options = std::make_shared<CipherOptions>();
  CLI::App& app = line.app();
  line.Completes(app.add_option("NAME", options->name, "the cipher: " + CipherList())
                     ->required()
                     ->check(SelfExplainedCheck(UnknownCipher)),
                 kCipherNames);
  line.OneOf(
      app.add_option("OPERATION", options->operation, "what to do with the text")->required(),
      {"encrypt", "decrypt", "digest"});
  app.add_option("--key-file", options->keyFile, "the key text is this file's first line");
  return Offline([options](const Output& out) { return RunCipher(*options, out); });
}

}  // namespace

std::vector<Command> CipherCommands() {
  return {{"cipher", kUsage, "standard input through a text cipher (" + CipherList() + ")",
           "echo hello | halctl cipher TwoFish encrypt --key-file key.txt\n"
           "printf abc | halctl cipher MD5 digest --json",
           Cipher}};
}
