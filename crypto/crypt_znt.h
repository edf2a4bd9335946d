// TCryptZNT: the facade a caller holds. It picks its inner cipher by name when it is built and
// forwards every operation to it, so the inner cipher's key text is the one every call uses.
#pragma once

#include <memory>

#include "crypto/crypt_base.h"

class TCryptZNT : public TCryptBase {
 public:
  // Names match exactly and case-sensitively: "ZNT7", "MD5", "crypt23", "NSM", "TwoFish". Any other
  // name, an empty name and none give TCryptNulo, so a misspelt name turns enciphering off
  // without a word: Encrypt then leaves the output as it was. When the inner cipher cannot be
  // allocated the facade also behaves as TCryptNulo.
  explicit TCryptZNT(const char* name = nullptr);
  ~TCryptZNT() override;

  void Initialize(uint32_t first, uint32_t second) override;
  void SetKey(const DString& key) override;
  void Encrypt(const DString& input, DString& output) override;
  bool Decrypt(const DString& input, DString& output) override;
  bool Digest(const DString& input, DString& output) override;

  // Whether `name` picks a cipher other than TCryptNulo.
  static bool Knows(const char* name);

 private:
  std::unique_ptr<TCryptBase> inner_;
};
