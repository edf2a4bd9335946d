// HAL_GetMachineID and the enciphering behind it. All working storage is the library's own and is
// wiped before release; the caller's buffer receives only the final code (56 characters for a
// device's 16-byte identifier) or the empty text.
#include "hal/machine_id.h"

#include <cstring>
#include <optional>
#include <vector>

#include "crypto/rc5.h"
#include "crypto/secure_wipe.h"
#include "hal/base32_codec.h"
#include "hal/vorelhal.h"
#include "platform/ce/kernel.h"
#include "platform/ce/random.h"

namespace {

// Reads the kernel's identifier, writes it as hexadecimal and hands a slice of that text, with the
// loaded machine key, to EncipherIdentity. That function builds one buffer, key block first and
// text blocks after it, enciphers each part in place under its own key and turns the whole into
// the code. Any failing step ends the call with result 0.
constexpr ce::DWORD kMaxIdentifierSize = 256;

// Wipes a vector's bytes when it goes.
struct WipedBytes {
  // The destructor wipes the vector's current size, so the vector must not be shrunk or regrown
  // while it holds key or identifier bytes.
  explicit WipedBytes(size_t size) : bytes(size, 0) {}
  ~WipedBytes() { SecureWipe(bytes.data(), bytes.size()); }
  std::vector<uint8_t> bytes;
};

void WipeText(DString& text) {
  if (text.HasStorage()) SecureWipe(text.At(0), text.Capacity());
}

}  // namespace

int32_t RandomKeyBytes(uint8_t out[kSessionKeySize]) {
  for (int32_t draw = 0; draw < kSessionKeySize; ++draw) {
    std::optional<uint32_t> value = ce::TryDrawRandom();
    // A refused random source gives a short key, which fails the code rather than the process.
    if (!value) return draw;
    out[kSessionKeySize - 1 - draw] = static_cast<uint8_t>(*value);
  }
  return kSessionKeySize;
}

bool EncipherIdentity(const DString& text, const MachineKey& key, DString& code) {
  WipedBytes sessionKey(kSessionKeySize);
  if (RandomKeyBytes(sessionKey.bytes.data()) != kSessionKeySize) return false;
  const int32_t length = text.Length();
  // Rounds up to whole blocks: 12 characters give (12 + 7) / 8 * 8 = 16. An empty text stays 0 and
  // is refused below.
  const int32_t padded = (length + kRc5BlockSize - 1) / kRc5BlockSize * kRc5BlockSize;
  if (padded == 0 || padded >= kIdentityTextLimit) return false;

  WipedBytes work(static_cast<size_t>(kSessionKeySize + padded));
  uint8_t* keyPart = work.bytes.data();
  uint8_t* textPart = keyPart + kSessionKeySize;
  // The buffer starts zeroed, so the bytes after the text are already the padding.
  std::memcpy(textPart, text.Text(), static_cast<size_t>(length));
  Rc5Context textContext;
  Rc5Init(textContext, sessionKey.bytes.data(), kSessionKeySize, nullptr, kIdentityRounds);
  if (!Rc5EncryptCbc(textContext, textPart, padded)) return false;
  std::memcpy(keyPart, sessionKey.bytes.data(), kSessionKeySize);
  Rc5Context keyContext;
  Rc5Init(keyContext, key.bytes, kMachineKeyLength, nullptr, kIdentityRounds);
  if (!Rc5EncryptCbc(keyContext, keyPart, kSessionKeySize)) return false;
  return BytesToCode(keyPart, code, kSessionKeySize + padded);
}

extern "C" HAL_BOOL HAL_GetMachineID(char* out) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  WipedBytes raw(kMaxIdentifierSize);
  ce::DWORD size = 0;
  if (!ce::KernelIoControl(ce::kIoctlHalGetUuid, nullptr, 0, raw.bytes.data(), kMaxIdentifierSize,
                           &size)) {
    return 0;
  }
  DString hex;
  std::memcpy(hex.GetBuffer(static_cast<int32_t>(size)), raw.bytes.data(), size);
  hex.ToHex(static_cast<int32_t>(size));
  // A 16-byte identifier has 32 digits, and the slice keeps the twelve of bytes 4 to 9. Five bytes
  // leave two digits; four or fewer leave none, which EncipherIdentity refuses.
  DString text = hex.Sub(kIdentityTextStart, kIdentityTextEnd);
  WipeText(hex);

  MachineKey key;
  DString code;
  bool made = LoadMachineKey(key).ok() && EncipherIdentity(text, key, code);
  // Wiped before the result is tested, so failure and success both pass through it.
  WipeText(text);
  if (!made) return 0;
  // Copies the terminating zero too: the caller's buffer needs 57 bytes for a 56-character code.
  std::memcpy(out, code.Text(), static_cast<size_t>(code.Length()) + 1);
  return 1;
}
