// The base behaviour of every text cipher, and the wiping of its key text, so that no cipher
// leaves its key in memory when it goes.
#include "crypto/crypt_base.h"

#include "crypto/wipe_text.h"

TCryptBase::~TCryptBase() {
  WipeText(key_);
}

void TCryptBase::Initialize(uint32_t, uint32_t) {}

void TCryptBase::SetKey(const DString& key) {
  if (&key == &key_) return;
  // Growing the block releases the old one, so the old key goes before the new one comes.
  WipeText(key_);
  key_.Assign(key);
}

void TCryptBase::Encrypt(const DString&, DString&) {}

bool TCryptBase::Decrypt(const DString&, DString&) {
  return false;
}

bool TCryptBase::Digest(const DString&, DString&) {
  return false;
}
