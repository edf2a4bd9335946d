// Where a text may be split without changing its conversion, and the conversion of each part
// through the library's converters straight into reused buffers. The converters decode bytes to
// UTF-16 and encode that again; both directions look only at a character and, for UTF-8, at the
// Arabic letter or the surrogate next to it, so a split between two characters neither of which
// is one gives what the whole text gives.
#include "tools/halctl/stream_converter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "codepage/code_page_table.h"
#include "codepage/text_conversion.h"
#include "platform/ce/code_page_conversion.h"

namespace {

constexpr std::string_view kUnconvertible = "the text could not be converted";
// UTF-16 units encoded in one call, and the most bytes any code page gives a unit (GB18030).
constexpr int32_t kEncodeSlice = 64 * 1024;
constexpr int32_t kMostBytesPerUnit = 4;
constexpr uint32_t kCodePageGb18030 = 54936;

bool IsAscii(uint8_t byte) {
  return byte < 0x80;
}
bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}
bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
// The lead bytes of U+0600..U+06FF, U+D000..U+DFFF and U+F000..U+FFFF, which hold the Arabic
// letters and their presentation forms (which shape their neighbours or are shaped by them) and
// the surrogates (a high one written on its own pairs with a low one after it).
bool MayJoinANeighbour(uint8_t lead) {
  return (lead >= 0xD8 && lead <= 0xDB) || lead == 0xED || lead == 0xEF;
}

// A split before bytes[p] (0 < p < size) leaves the UTF-8 decoding of both sides as it is in the
// whole: bytes[p] starts a character, the bytes before it do not end in the first two bytes of a
// three-byte form (which decode as one U+FFFD before a non-continuation byte but as two at the end
// of a text), and neither neighbour may join it.
bool IsUtf8Split(const uint8_t* bytes, size_t p) {
  if (IsContinuation(bytes[p]) || MayJoinANeighbour(bytes[p])) return false;
  if (p >= 2 && bytes[p - 2] >= 0xE0 && bytes[p - 2] <= 0xEF && IsContinuation(bytes[p - 1])) {
    return false;
  }
  size_t lead = p - 1;
  while (lead > 0 && p - lead < 4 && IsContinuation(bytes[lead])) --lead;
  return !MayJoinANeighbour(bytes[lead]);
}

}  // namespace

StreamConverter::StreamConverter(int32_t from, int32_t to, std::string inputName, Sink sink,
                                 size_t blockSize, size_t longestUnsplit)
    : from_(from),
      to_(to),
      rule_(SplitRuleOf(from, to)),
      inputName_(std::move(inputName)),
      sink_(std::move(sink)),
      blockSize_(blockSize),
      longestUnsplit_(longestUnsplit) {}

// Text in a single-byte code page splits anywhere, unless a record in the registry decodes it
// (its Arabic letters then shape each other). After an ASCII byte a character always ends: in
// UTF-8, in a record's code page and in every double-byte code page, where an ASCII byte is at
// most a trail byte, never a lead; in GB18030 digits are also the second and fourth bytes of its
// four-byte forms.
StreamConverter::SplitRule StreamConverter::SplitRuleOf(int32_t from, int32_t to) {
  if (from == to) return SplitRule::kAnywhere;
  auto codePage = static_cast<uint32_t>(from);
  if (codePage == kCodePageUtf8) return SplitRule::kUtf8;
  if (FindCodePageRecord(g_codePages, codePage) != nullptr) return SplitRule::kAfterAscii;
  ce::CPINFO info{};
  if (ce::GetCPInfo(codePage, &info) != ce::kFalse && info.MaxCharSize == 1) {
    return SplitRule::kAnywhere;
  }
  return codePage == kCodePageGb18030 ? SplitRule::kAfterAsciiButDigits : SplitRule::kAfterAscii;
}

std::span<char> StreamConverter::Space(size_t size) {
  if (held_.size() < heldSize_ + size) held_.resize(heldSize_ + size);
  return {held_.data() + heldSize_, size};
}

Result<bool> StreamConverter::Added(size_t count) {
  heldSize_ += count;
  return heldSize_ < blockSize_ ? Result<bool>(true) : ConvertReady();
}

Result<bool> StreamConverter::Add(std::string_view bytes) {
  std::memcpy(Space(bytes.size()).data(), bytes.data(), bytes.size());
  return Added(bytes.size());
}

Result<bool> StreamConverter::ConvertReady() {
  size_t split = LastSplit(0, heldSize_);
  if (split == 0 && heldSize_ > longestUnsplit_) {
    return Failure{inputName_ + ": a text with no place to split it too long (over " +
                   std::to_string(longestUnsplit_) + " bytes)"};
  }
  return split == 0 ? Result<bool>(true) : ConvertHeld(split);
}

Result<bool> StreamConverter::Finish() {
  return heldSize_ == 0 ? Result<bool>(true) : ConvertHeld(heldSize_);
}

size_t StreamConverter::LastSplit(size_t after, size_t limit) const {
  if (rule_ == SplitRule::kAnywhere) return limit;
  const auto* bytes = reinterpret_cast<const uint8_t*>(held_.data());
  for (size_t p = limit; p > after; --p) {
    uint8_t last = bytes[p - 1];
    bool digit = last >= '0' && last <= '9';
    if (IsAscii(last) && !(digit && rule_ == SplitRule::kAfterAsciiButDigits)) return p;
    if (rule_ == SplitRule::kUtf8 && p < heldSize_ && IsUtf8Split(bytes, p)) return p;
  }
  return after;
}

Result<bool> StreamConverter::ConvertHeld(size_t size) {
  Result<bool> going = true;
  for (size_t start = 0; start < size && *going;) {
    // A chunk ends at the last place to split it, or, without one, with the rest.
    size_t end = size - start > kChunkSize ? LastSplit(start, start + kChunkSize) : size;
    if (end == start) end = size;
    going = ConvertChunk(std::string_view(held_.data() + start, end - start));
    if (!going) return going;
    start = end;
  }
  heldSize_ -= size;
  std::memmove(held_.data(), held_.data() + size, heldSize_);
  return going;
}

// A NUL ends a string for the converters, so each NUL-free segment converts on its own and the
// NULs pass through (they are the byte 0 in every code page).
Result<bool> StreamConverter::ConvertChunk(std::string_view chunk) {
  if (from_ == to_) return sink_(chunk);
  Result<bool> going = true;
  for (size_t start = 0; *going && start <= chunk.size();) {
    size_t end = std::min(chunk.find('\0', start), chunk.size());
    going = ConvertSegment(chunk.substr(start, end - start));
    if (going && *going && end < chunk.size()) going = sink_(std::string_view("\0", 1));
    if (!going) return going;
    start = end + 1;
  }
  return going;
}

// As a string converts: decoded in one call (a byte never gives more than one unit), trailing
// NUL units dropped, encoded in slices that never part a surrogate pair, each slice's text taken
// up to its NUL.
Result<bool> StreamConverter::ConvertSegment(std::string_view segment) {
  if (segment.empty()) return true;
  auto length = static_cast<int32_t>(segment.size());
  wide_.resize(segment.size() + 1);
  int32_t decoded = MultiByteToWide(g_codePages, static_cast<uint32_t>(from_), segment.data(),
                                    length, wide_.data(), length);
  int32_t units = std::min(decoded, length);
  while (units > 0 && wide_[static_cast<size_t>(units) - 1] == u'\0') --units;
  if (units <= 0) return Failure{std::string(kUnconvertible)};
  for (int32_t start = 0; start < units;) {
    int32_t count = std::min(units - start, kEncodeSlice);
    if (start + count < units && IsHighSurrogate(wide_[static_cast<size_t>(start + count) - 1])) {
      --count;
    }
    int32_t capacity = count * kMostBytesPerUnit;
    encoded_.resize(static_cast<size_t>(capacity) + 1);
    int32_t written = WideToMultiByte(g_codePages, static_cast<uint32_t>(to_), wide_.data() + start,
                                      count, encoded_.data(), capacity);
    if (written <= 0) return Failure{std::string(kUnconvertible)};
    if (!sink_(std::string_view(encoded_.data(),
                                strnlen(encoded_.data(), static_cast<size_t>(capacity))))) {
      return false;
    }
    start += count;
  }
  return true;
}
