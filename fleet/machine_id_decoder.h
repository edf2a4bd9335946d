// The inverse of the machine identity code, for the party that holds the library key: the code's
// bytes, the session key deciphered from the first 16 under the library key, and the identifier
// text deciphered from the rest under the session key. Anything that does not come back as
// upper-case hexadecimal followed only by its zero padding is reported as invalid, never as an
// identifier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/rc5.h"
#include "hal/machine_key.h"
#include "runtime/result.h"

// The code without the spaces and hyphens people type between its groups.
std::string WithoutCodeSeparators(std::string_view code);

// The bytes a code stands for (enciphered session key, then the enciphered text in whole 8-byte
// blocks), read from `code` with spaces and hyphens between characters ignored. A failure says
// why: the code is not made of base-32 groups, its length fits no identity code, or the padding of
// its encoding is not zero.
Result<std::vector<uint8_t>> ReadIdentityCodeBytes(std::string_view code);

struct MachineIdDecoding {
  bool valid = false;
  // The identifier text, when valid.
  std::string identifier;
  // Why the code is invalid.
  std::string error;
};

// Decodes codes one after another under one library key, whose cipher is set up once.
class MachineIdDecoder {
 public:
  explicit MachineIdDecoder(const MachineKey& key);
  MachineIdDecoding Decode(std::string_view code) const;

 private:
  Rc5Context libraryKey_;  // wiped when the decoder goes
};

// One code, with a decoder made for it.
MachineIdDecoding DecodeMachineId(std::string_view code, const MachineKey& key);
