// libgcrypt's TwoFish for the tests. Wraps the few libgcrypt calls the tests need; any libgcrypt
// failure fails the calling test.
#include "testing/gcrypt_twofish_peer.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

Bytes GcryptTwoFishCbc(bool encrypt, const Bytes& key32, const Bytes& iv, const Bytes& data) {
  static const bool initialised = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  EXPECT_TRUE(initialised);
  gcry_cipher_hd_t handle = nullptr;
  Bytes out(data);
  EXPECT_EQ(gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_CBC, 0), 0u);
  EXPECT_EQ(gcry_cipher_setkey(handle, key32.data(), key32.size()), 0u);
  EXPECT_EQ(gcry_cipher_setiv(handle, iv.data(), iv.size()), 0u);
  gcry_error_t result = encrypt ? gcry_cipher_encrypt(handle, out.data(), out.size(), nullptr, 0)
                                : gcry_cipher_decrypt(handle, out.data(), out.size(), nullptr, 0);
  EXPECT_EQ(result, 0u);
  gcry_cipher_close(handle);
  return out;
}
