// The UTF-8 walk keeps a read and a write position: as long as no character widens, the text is
// rewritten in one pass without moving the rest of it for each change.
#include "codepage/utf8_walk.h"

#include <cstring>

#include "runtime/unicode_units.h"

namespace {

// The text of a string with storage, for rewriting in place (unlike At, it never grows the block).
char* TextOf(DString& s) {
  return const_cast<char*>(s.Text());
}

}  // namespace

Utf8Char DecodeUtf8Char(const char* text, int32_t available) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  uint32_t c = p[0];
  constexpr uint32_t kBad = 0xFFFD;
  if (c < 0x80) return {c, 1};
  if (c >= 0xC0 && c <= 0xDF) {
    if (available >= 2 && IsContinuation(p[1])) return {((c & 0x1F) << 6) | (p[1] & 0x3Fu), 2};
    return {kBad, 1};
  }
  int32_t size = c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF7 ? 4 : 0;
  if (size == 0 || available < size) return {kBad, 1};
  uint32_t value = c & 0x0F;
  for (int32_t i = 1; i < size; ++i) {
    if (!IsContinuation(p[i])) return {kBad, i};
    value = (value << 6) | (p[i] & 0x3Fu);
  }
  return {value, size};
}

int32_t EncodeUtf8Char(uint32_t codePoint, char out[3]) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | ((codePoint >> 12) & 0x0F));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 3;
}

int32_t MapUtf8InPlace(DString& s, int32_t start, std::optional<uint32_t> (*map)(const Utf8Char&)) {
  int32_t length = s.Length();
  if (start < 0 || start >= length) return 0;
  char* text = TextOf(s);
  int32_t read = start;
  int32_t write = start;
  int32_t changed = 0;
  while (read < length) {
    Utf8Char c = DecodeUtf8Char(text + read, length - read);
    std::optional<uint32_t> mapped = map(c);
    if (!mapped) {
      if (write != read) std::memmove(text + write, text + read, static_cast<size_t>(c.length));
      read += c.length;
      write += c.length;
      continue;
    }
    ++changed;
    char bytes[3];
    int32_t size = EncodeUtf8Char(*mapped, bytes);
    if (write + size > read + c.length) {
      // Widening past the gap earlier narrowings left: close the gap, then open room for the
      // new bytes by moving the rest of the text (its NUL included) up.
      std::memmove(text + write, text + read, static_cast<size_t>(length - read) + 1);
      length -= read - write;
      read = write;
      int32_t grow = size - c.length;
      s.Reserve(length + grow + 1, true);
      text = TextOf(s);
      std::memmove(text + read + size, text + read + c.length,
                   static_cast<size_t>(length - read - c.length) + 1);
      length += grow;
      std::memcpy(text + read, bytes, static_cast<size_t>(size));
      read += size;
      write = read;
      continue;
    }
    std::memcpy(text + write, bytes, static_cast<size_t>(size));
    read += c.length;
    write += size;
  }
  text[write] = '\0';
  return changed;
}
