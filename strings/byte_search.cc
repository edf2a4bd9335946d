// Byte-range searches shared by the DString searches and edits. The upper-casing search screens
// eight positions at a time for the needle's first two bytes (either case) before comparing,
// which keeps it within a small factor of the exact search.
#include "strings/byte_search.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/byte_order.h"

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

// One byte of a needle as the screen tests it: a text byte b can match when (b | mask) == target.
// An ASCII letter matches in either case (the cases differ only in bit 5); any other byte matches
// itself.
struct ScreenByte {
  explicit ScreenByte(unsigned char c)
      : mask(static_cast<unsigned char>(((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? 0x20 : 0)),
        target(static_cast<unsigned char>(c | mask)) {}
  bool Passes(unsigned char b) const { return (b | mask) == target; }
  // High bits flag the bytes of the little-endian word that may pass: every byte that passes is
  // flagged (the zero-byte trick); a flag above a passing byte can be false.
  uint64_t Flags(uint64_t word) const {
    uint64_t y = (word | mask * kOnes) ^ target * kOnes;
    return (y - kOnes) & ~y & kHighs;
  }
  unsigned char mask;
  unsigned char target;
};

// The first p in from..last at which the needle's first byte, and its second when kTwo, may
// match, or last + 1. Sixteen positions are screened at a time without branching on the bytes;
// each position returned still needs comparing.
template <bool kTwo>
size_t FindCandidate(const unsigned char* text, size_t last, size_t from, const ScreenByte& first,
                     const ScreenByte& second) {
  auto flagsAt = [&](size_t at) {
    uint64_t flags = first.Flags(LoadLe64(text + at));
    // With a second byte the needle is two bytes or more, so last + 1 < text size and the word
    // at at + 1 still lies inside the text.
    if constexpr (kTwo) flags &= second.Flags(LoadLe64(text + at + 1));
    return flags;
  };
  size_t p = from;
  for (; p + 16 <= last + 1; p += 16) {
    uint64_t low = flagsAt(p);
    uint64_t high = flagsAt(p + 8);
    if ((low | high) != 0) {
      if (low != 0) return p + static_cast<size_t>(__builtin_ctzll(low) / 8);
      return p + 8 + static_cast<size_t>(__builtin_ctzll(high) / 8);
    }
  }
  for (; p <= last; ++p) {
    if (first.Passes(text[p]) && (!kTwo || second.Passes(text[p + 1]))) return p;
  }
  return last + 1;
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

size_t FindInText(const char* text, size_t from, std::string_view needle) {
  // The C library's text search finds the end as it goes; the needle needs its own NUL.
  std::string wanted(needle);
  const char* hit = std::strstr(text + from, wanted.c_str());
  return hit == nullptr ? std::string_view::npos : static_cast<size_t>(hit - text);
}

size_t FindUpperCased(std::string_view text, size_t from, std::string_view needle) {
  if (from > text.size() || needle.size() > text.size() - from) return std::string_view::npos;
  if (needle.empty()) return from;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto* wanted = reinterpret_cast<const unsigned char*>(needle.data());
  size_t last = text.size() - needle.size();
  ScreenByte first(wanted[0]);
  ScreenByte second(needle.size() > 1 ? wanted[1] : 0);
  auto next = needle.size() > 1 ? FindCandidate<true> : FindCandidate<false>;
  for (size_t p = next(bytes, last, from, first, second); p <= last;
       p = next(bytes, last, p + 1, first, second)) {
    size_t k = 0;
    while (k < needle.size() && AsciiUpper(bytes[p + k]) == wanted[k]) ++k;
    if (k == needle.size()) return p;
  }
  return std::string_view::npos;
}
