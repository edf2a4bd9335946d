// TCryptBase: the one interface of the library's text ciphers. A cipher holds a key text, enciphers
// and deciphers DStrings into printable formats and may give a text digest. The base does nothing;
// each cipher overrides only the operations it has. TCryptNulo is the base as a cipher of its own.
#pragma once

#include <cstdint>

#include "strings/dstring.h"

class TCryptBase {
 public:
  TCryptBase() = default;
  TCryptBase(const TCryptBase&) = delete;
  TCryptBase& operator=(const TCryptBase&) = delete;
  // Wipes the key text before releasing it.
  virtual ~TCryptBase();

  // No cipher gives it a body.
  virtual void Initialize(uint32_t first, uint32_t second);
  // Stores the key text that later calls use (the previous one is wiped first).
  virtual void SetKey(const DString& key);
  // Base: the output is untouched. The input and the output may be the same string.
  virtual void Encrypt(const DString& input, DString& output);
  // Base: false, the output untouched.
  virtual bool Decrypt(const DString& input, DString& output);
  // Base: false, the output untouched.
  virtual bool Digest(const DString& input, DString& output);

 protected:
  const DString& KeyText() const { return key_; }

 private:
  DString key_;
};

// Does nothing: enciphering leaves the output as it was, deciphering and digests fail.
class TCryptNulo : public TCryptBase {};
