// The TwoFish tests' shared steps: a context keyed with a vector, CBC both ways on a copy, and a
// key padded to 256 bits as libgcrypt takes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "crypto/twofish.h"
#include "testing/vector_file.h"

inline const Bytes kZeroVector(16, 0);

inline TwoFishContext Keyed(const Bytes& key, const Bytes& iv = kZeroVector) {
  TwoFishContext context;
  TwoFishInit(context, key.data(), static_cast<int32_t>(key.size()), iv.data());
  return context;
}

inline Bytes EncryptCbc(const TwoFishContext& context, Bytes data) {
  EXPECT_TRUE(TwoFishEncryptCbc(context, data.data(), static_cast<int32_t>(data.size())));
  return data;
}

inline Bytes DecryptCbc(const TwoFishContext& context, Bytes data) {
  EXPECT_TRUE(TwoFishDecryptCbc(context, data.data(), static_cast<int32_t>(data.size())));
  return data;
}

inline Bytes ZeroPadded(Bytes key) {
  key.resize(kTwoFishKeyBytes, 0);
  return key;
}
