// Byte-range searches shared by the DString searches and edits. The upper-casing search screens
// eight bytes at a time for the needle's first byte (either case) before comparing, which keeps it
// within a small factor of the exact search.
#include "strings/byte_search.h"

#include <cstdint>
#include <cstring>

#include "runtime/byte_order.h"

namespace {

// The first p >= from below `length` at which a text byte equals `c` (either case when `c` is an
// ASCII letter: the bytes then agree once bit 5 is set), or `length`. Whole 64-bit words are
// tested with the zero-byte trick, whose lowest flagged byte is always a true hit.
size_t FindCaseCandidate(const unsigned char* text, size_t length, size_t from, unsigned char c) {
  bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  auto mask = static_cast<unsigned char>(letter ? 0x20 : 0);
  auto target = static_cast<unsigned char>(c | mask);
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  uint64_t maskWord = mask * kOnes;
  uint64_t targetWord = target * kOnes;
  size_t p = from;
  for (; p + 8 <= length; p += 8) {
    uint64_t y = (LoadLe64(text + p) | maskWord) ^ targetWord;
    uint64_t hits = (y - kOnes) & ~y & kHighs;
    if (hits != 0) return p + static_cast<size_t>(__builtin_ctzll(hits) / 8);
  }
  for (; p < length; ++p) {
    if ((text[p] | mask) == target) return p;
  }
  return length;
}

}  // namespace

unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

size_t FindInBytes(std::string_view text, size_t from, std::string_view needle) {
  if (from > text.size() || needle.size() > text.size() - from) return std::string_view::npos;
  if (needle.empty()) return from;
  const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  if (hit == nullptr) return std::string_view::npos;
  return static_cast<size_t>(static_cast<const char*>(hit) - text.data());
}

size_t FindUpperCased(std::string_view text, size_t from, std::string_view needle) {
  if (from > text.size() || needle.size() > text.size() - from) return std::string_view::npos;
  if (needle.empty()) return from;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto* wanted = reinterpret_cast<const unsigned char*>(needle.data());
  size_t last = text.size() - needle.size();
  for (size_t p = FindCaseCandidate(bytes, last + 1, from, wanted[0]); p <= last;
       p = FindCaseCandidate(bytes, last + 1, p + 1, wanted[0])) {
    size_t k = 0;
    while (k < needle.size() && AsciiUpper(bytes[p + k]) == wanted[k]) ++k;
    if (k == needle.size()) return p;
  }
  return std::string_view::npos;
}
