// Key set-up of RC5 and RC6. The key is spread over c = max(4, ceil(b / 4)) little-endian words:
// keys shorter than 13 bytes fill four words padded with zeros (the schedule of the key padded to
// 16 bytes), longer keys get the published layout. Schedules of deciphering contexts are as secret
// as the keys, so every copy is wiped.
#include "crypto/rc_context.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "crypto/md5.h"
#include "crypto/secure_wipe.h"

namespace {

constexpr uint32_t kP32 = 0xB7E15163;
constexpr uint32_t kQ32 = 0x9E3779B9;
constexpr int32_t kMinKeyWords = 4;

void WipeSchedule(RcContext& context) {
  SecureWipe(context.expandedKey.get(),
             static_cast<size_t>(context.expandedKeySize) * sizeof(uint32_t));
  context.expandedKey.reset();
  context.expandedKeySize = 0;
}

}  // namespace

RcContext::~RcContext() {
  WipeSchedule(*this);
  SecureWipe(chainingVector, sizeof chainingVector);
}

void RcSetUp(RcContext& context, const void* key, int32_t keyLength, const void* iv, int32_t ivSize,
             int32_t rounds, int32_t extraRounds) {
  const auto* keyBytes = static_cast<const uint8_t*>(key);
  int32_t b = keyBytes == nullptr ? 0 : std::clamp(keyLength, 0, kRcMaxKeyLength);
  int32_t r = std::clamp(rounds, 0, kRcMaxRounds);
  WipeSchedule(context);
  context.rounds = r;
  context.keyLength = b;

  std::memset(context.chainingVector, 0, sizeof context.chainingVector);
  if (iv != nullptr) {
    std::memcpy(context.chainingVector, iv, static_cast<size_t>(ivSize));
  } else {
    Md5Digest(keyBytes, b, context.chainingVector);
  }

  const int32_t t = 2 * (r + extraRounds);
  const int32_t c = std::max(kMinKeyWords, (b + 3) / 4);
  std::vector<uint32_t> words(static_cast<size_t>(c), 0);
  for (int32_t i = 0; i < b; ++i) {
    words[static_cast<size_t>(i / 4)] |= static_cast<uint32_t>(keyBytes[i]) << (8 * (i % 4));
  }

  context.expandedKey = std::make_unique<uint32_t[]>(static_cast<size_t>(t));
  context.expandedKeySize = t;
  uint32_t* s = context.expandedKey.get();
  s[0] = kP32;
  for (int32_t i = 1; i < t; ++i) s[i] = s[i - 1] + kQ32;

  uint32_t a = 0;
  uint32_t bWord = 0;
  int32_t i = 0;
  int32_t j = 0;
  for (int32_t k = 0; k < 3 * std::max(t, c); ++k) {
    a = s[i] = std::rotl(s[i] + a + bWord, 3);
    bWord = words[static_cast<size_t>(j)] =
        std::rotl(words[static_cast<size_t>(j)] + a + bWord, static_cast<int>((a + bWord) & 31));
    i = (i + 1) % t;
    j = (j + 1) % c;
  }
  SecureWipe(words.data(), words.size() * sizeof(uint32_t));
}

bool RcCanRunCbc(const RcContext& context, const void* data, int32_t length, int32_t blockSize,
                 CbcDirection direction) {
  if (length < 0 || length % blockSize != 0) return false;
  if (data == nullptr && length != 0) return false;
  if (context.expandedKey == nullptr) return false;
  return direction == CbcDirection::kDecipher || context.keyLength >= 1;
}
