// Identity codes for the benchmarks, enciphered exactly as the device does.
#include "bench/identity_codes.h"

#include "crypto/rc5.h"
#include "hal/base32_codec.h"
#include "hal/machine_id.h"

// Enciphers 12 random hexadecimal digits and four zero bytes under a random session key, then that
// key under the machine key, and encodes both together.
std::string MakeIdentityCode(const MachineKey& key, std::mt19937& random) {
  const char* const kDigits = "0123456789ABCDEF";
  uint8_t bytes[kSessionKeySize + 16] = {};
  for (int i = 0; i < kSessionKeySize; ++i) bytes[i] = static_cast<uint8_t>(random());
  for (int i = 0; i < 12; ++i)
    bytes[kSessionKeySize + i] = static_cast<uint8_t>(kDigits[random() % 16]);
  Rc5Context text;
  Rc5Init(text, bytes, kSessionKeySize, nullptr, kIdentityRounds);
  Rc5EncryptCbc(text, bytes + kSessionKeySize, 16);
  // The session key goes last: the context above had to be keyed from its plain bytes, which this
  // step overwrites.
  Rc5Context session;
  Rc5Init(session, key.bytes, kMachineKeyLength, nullptr, kIdentityRounds);
  Rc5EncryptCbc(session, bytes, kSessionKeySize);
  DString code;
  BytesToCode(bytes, code, sizeof bytes);
  return code.Text();
}
