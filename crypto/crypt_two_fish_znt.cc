// Each call keys its own context on the stack and wipes it afterwards, so one cipher object may
// serve several threads while nobody changes its key. Working strings are reserved for their final
// size before the plain text goes in, and wiped before they go.
#include "crypto/crypt_two_fish_znt.h"

#include "crypto/secure_wipe.h"
#include "crypto/twofish.h"
#include "crypto/wipe_text.h"
#include "platform/ce/random.h"
#include "runtime/byte_order.h"

namespace {

uint8_t* BytesOf(DString& text) {
  return reinterpret_cast<uint8_t*>(text.At(0));
}

const uint8_t* BytesOf(const DString& text) {
  return reinterpret_cast<const uint8_t*>(text.Text());
}

void DrawVector(uint8_t vector[kTwoFishBlockSize]) {
  for (int32_t at = 0; at < kTwoFishBlockSize; at += 4) StoreLe32(vector + at, ce::DrawRandom());
}

}  // namespace

void TCryptTwoFishZNT::Encrypt(const DString& input, DString& output) {
  const DString& key = KeyText();
  if (key.IsEmpty()) {
    output.Empty();
    return;
  }
  DString work;
  work.Reserve(input.Length() + kTwoFishBlockSize + 3, false);
  work.Assign(input);
  int32_t n = work.PadToMultiple(0, kTwoFishBlockSize);

  uint8_t vector[kTwoFishBlockSize];
  DrawVector(vector);
  TwoFishContext context;
  TwoFishInit(context, BytesOf(key), key.Length(), vector);
  TwoFishEncryptCbc(context, BytesOf(work), n);
  SecureWipe(&context, sizeof context);

  DString sealed;
  sealed.Reserve(2 * (kTwoFishBlockSize + n) + 3, false);
  sealed.WriteBytesAt(0, vector, kTwoFishBlockSize);
  sealed.WriteBytesAt(kTwoFishBlockSize, work.Text(), n);
  sealed.ToHex(kTwoFishBlockSize + n);
  output.Assign(sealed);
  WipeText(work);
}

bool TCryptTwoFishZNT::Decrypt(const DString& input, DString& output) {
  DString decoded(input);
  int32_t count = 0;
  if (!decoded.FromHex(count)) return false;
  if (count == 0) return true;
  int32_t n = count - kTwoFishBlockSize;
  if (n <= 0 || n % kTwoFishBlockSize != 0) return false;

  const DString& key = KeyText();
  TwoFishContext context;
  TwoFishInit(context, BytesOf(key), key.Length(), BytesOf(decoded));
  // Whole blocks were checked above, so this succeeds; FromHex ended the text after them.
  bool deciphered = TwoFishDecryptCbc(context, BytesOf(decoded) + kTwoFishBlockSize, n);
  SecureWipe(&context, sizeof context);
  output.AssignText(decoded.Text() + kTwoFishBlockSize);
  WipeText(decoded);
  return deciphered;
}
