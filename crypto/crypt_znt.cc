// The facade over the text ciphers: its name table, in the order the names are tried; the first
// exact match decides.
#include "crypto/crypt_znt.h"

#include <new>

#include "crypto/crypt_md5.h"
#include "crypto/crypt_scramblers.h"
#include "crypto/crypt_two_fish_znt.h"

namespace {

template <class Cipher>
TCryptBase* Make() {
  return new (std::nothrow) Cipher;
}

struct CipherName {
  const char* name;
  TCryptBase* (*make)();
};

constexpr CipherName kCiphers[] = {
    {"ZNT7", Make<TCryptZNT7>},          {"MD5", Make<TCryptMD5>},
    {"crypt23", Make<TCrypt23>},         {"NSM", Make<TCryptNSM>},
    {"TwoFish", Make<TCryptTwoFishZNT>},
};

const CipherName* Find(const char* name) {
  DString text(name);
  for (const CipherName& entry : kCiphers) {
    if (text.Equals(entry.name)) return &entry;
  }
  return nullptr;
}

}  // namespace

TCryptZNT::TCryptZNT(const char* name) {
  const CipherName* entry = Find(name);
  inner_.reset(entry != nullptr ? entry->make() : Make<TCryptNulo>());
}

TCryptZNT::~TCryptZNT() = default;

// Without an inner cipher every operation is TCryptNulo's: nothing happens and results are false.
void TCryptZNT::Initialize(uint32_t first, uint32_t second) {
  if (inner_) inner_->Initialize(first, second);
}

void TCryptZNT::SetKey(const DString& key) {
  if (inner_) inner_->SetKey(key);
}

void TCryptZNT::Encrypt(const DString& input, DString& output) {
  if (inner_) inner_->Encrypt(input, output);
}

bool TCryptZNT::Decrypt(const DString& input, DString& output) {
  return inner_ && inner_->Decrypt(input, output);
}

bool TCryptZNT::Digest(const DString& input, DString& output) {
  return inner_ && inner_->Digest(input, output);
}

bool TCryptZNT::Knows(const char* name) {
  return Find(name) != nullptr;
}
