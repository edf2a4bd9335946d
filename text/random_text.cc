// Random bytes and hexadecimal digits as text. One draw per byte, in order, so a seeded source
// gives the same text on every run.
#include "text/random_text.h"

#include "platform/ce/random.h"
#include "runtime/hex.h"

namespace {

template <class ByteOf>
void FillRandom(DString& s, int32_t n, ByteOf byteOf) {
  if (n < 0) n = 0;
  s.Reserve(n > INT32_MAX - 3 ? INT32_MAX : n + 3, true);
  char* text = s.At(0);
  for (int32_t i = 0; i < n; ++i) text[i] = byteOf(ce::DrawRandom());
  text[n] = '\0';
}

}  // namespace

void RandomBytes(DString& s, int32_t n) {
  FillRandom(s, n, [](uint32_t draw) { return static_cast<char>(draw & 0xFF); });
}

void RandomHex(DString& s, int32_t n) {
  FillRandom(s, n, [](uint32_t draw) { return kUpperHexDigits[draw & 15]; });
}
