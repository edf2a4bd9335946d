// Where a text may be split without changing its conversion, and the conversion of each part
// through the converters' methods straight into reused buffers. Decoding looks at a character
// and, for an Arabic record, at the bytes next to it; the UTF-8 shaping passes and encoding look
// at the units next to a unit. So bytes are split only where no character is cut, and the last
// unit decoded waits, unencoded, until the unit after it is known.
#include "codepage/code_page_stream.h"

#include <algorithm>
#include <cstring>

#include "codepage/arabic_shaping.h"
#include "codepage/byte_of_unit.h"
#include "codepage/table_conversion.h"
#include "codepage/text_conversion.h"
#include "codepage/utf8_codec.h"
#include "platform/ce/code_page_conversion.h"
#include "runtime/unicode_units.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::string_view kEncodedReplacement = "\xEF\xBF\xBD";
constexpr uint32_t kCodePageGb18030 = 54936;
// The most bytes any code page gives a UTF-16 unit (GB18030).
constexpr size_t kMostBytesPerUnit = 4;

// The continuation bytes a UTF-8 lead byte calls for (0 for any other byte).
size_t ContinuationsOf(uint8_t lead) {
  if (lead >= 0xC0 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF7) return 3;
  return 0;
}

size_t Occurrences(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Most text holds no U+FFFD: a look for one a block at a time (a fixed count the compiler makes
// vector code of) comes before the count.
size_t Replacements(const char16_t* units, int32_t count) {
  constexpr int32_t kBlock = 16;
  int32_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    uint16_t found = 0;
    for (int32_t k = 0; k < kBlock; ++k) found |= units[i + k] == kReplacement ? 0xFFFF : 0;
    if (found != 0) break;
  }
  return static_cast<size_t>(std::count(units + i, units + count, kReplacement));
}

// The failure of input that would have to wait beyond `longestHeld` bytes.
Failure HeldTooLong(size_t longestHeld) {
  return Failure{"a text with no place to split it too long (over " + std::to_string(longestHeld) +
                 " bytes)"};
}

// Strict decoding through the system converter: false where it would replace a sequence.
bool SystemDecodesCleanly(uint32_t codePage, std::string_view bytes) {
  if (bytes.empty()) return true;
  std::vector<char16_t> units(bytes.size() + 1);
  return ce::MultiByteToWideChar(codePage, ce::MB_ERR_INVALID_CHARS, bytes.data(),
                                 static_cast<int32_t>(bytes.size()), units.data(),
                                 static_cast<int32_t>(units.size())) != 0;
}

}  // namespace

CodePageStream::CodePageStream(uint32_t from, uint32_t to, size_t longestHeld)
    : from_(from), to_(to), longestHeld_(longestHeld) {}

CodePageStream::~CodePageStream() = default;

// Resolved as the converters resolve them: a record first, then the UTF-8 codec, then the system.
Result<std::unique_ptr<CodePageStream>> CodePageStream::Open(const TCodePageTable* registry,
                                                             uint32_t from, uint32_t to,
                                                             size_t longestHeld) {
  std::unique_ptr<CodePageStream> stream(new CodePageStream(from, to, longestHeld));
  for (uint32_t codePage : {from, to}) {
    if (FindCodePageRecord(registry, codePage) == nullptr && codePage != kCodePageUtf8 &&
        ce::IsValidCodePage(codePage) == ce::kFalse) {
      return Failure{"unknown code page " + std::to_string(codePage)};
    }
  }
  if (const TCodePageVorel* record = FindCodePageRecord(registry, from)) {
    stream->decoder_ = Decoder::kRecord;
    stream->fromRecord_ = std::make_unique<TCodePageVorel>(*record);
  } else if (from == kCodePageUtf8) {
    stream->decoder_ = Decoder::kUtf8;
  } else {
    ce::CPINFO info{};
    ce::GetCPInfo(from, &info);
    stream->maxCharSize_ = info.MaxCharSize;
    stream->decoder_ = info.MaxCharSize == 1 ? Decoder::kSingleByte : Decoder::kMultiByte;
  }
  if (const TCodePageVorel* record = FindCodePageRecord(registry, to)) {
    stream->encoder_ = Encoder::kRecord;
    stream->toRecord_ = std::make_unique<TCodePageVorel>(*record);
    stream->toLookup_ = std::make_unique<ByteOfUnit>(*stream->toRecord_);
  } else if (to == kCodePageUtf8) {
    stream->encoder_ = Encoder::kUtf8;
  }
  return stream;
}

// A split before bytes[p] leaves the decoding of both sides as it is in the whole. In UTF-8:
// bytes[p] starts a character, the bytes before it do not end in the first two bytes of a
// three-byte form (one U+FFFD before a byte that is no continuation, two at the end of a text),
// and at the end of what has come, no lead waits for its continuation bytes. In an Arabic record
// and in every multi-byte code page a character ends after an ASCII byte (there at most a trail
// byte, never a lead), except that GB18030's four-byte forms hold digits.
bool CodePageStream::SplitsAt(std::string_view text, size_t p) const {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  switch (decoder_) {
    case Decoder::kSingleByte:
      return true;
    case Decoder::kRecord:
      return fromRecord_->blockCount != TCodePageVorel::kBlocks || bytes[p - 1] < 0x80;
    case Decoder::kMultiByte: {
      uint8_t last = bytes[p - 1];
      bool digit = last >= '0' && last <= '9';
      return last < 0x80 && !(digit && from_ == kCodePageGb18030);
    }
    case Decoder::kUtf8:
      break;
  }
  if (p < text.size() && IsContinuation(bytes[p])) return false;
  if (p >= 2 && ContinuationsOf(bytes[p - 2]) == 2 && IsContinuation(bytes[p - 1])) return false;
  return p < text.size() || CutCharacter(text) == 0;
}

size_t CodePageStream::LastSplit(std::string_view bytes, size_t after, size_t limit) const {
  for (size_t p = limit; p > after; --p) {
    if (SplitsAt(bytes, p)) return p;
  }
  return after;
}

size_t CodePageStream::CutCharacter(std::string_view text) const {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t size = text.size();
  if (decoder_ == Decoder::kUtf8) {
    for (size_t back = 1; back <= std::min<size_t>(size, 4); ++back) {
      uint8_t byte = bytes[size - back];
      if (!IsContinuation(byte)) return ContinuationsOf(byte) >= back ? back : 0;
    }
    return 0;
  }
  // The shortest end without which the rest decodes cleanly, where the whole does not.
  if (decoder_ != Decoder::kMultiByte || size == 0 || SystemDecodesCleanly(from_, text)) return 0;
  for (size_t back = 1; back < maxCharSize_ && back <= size; ++back) {
    if (SystemDecodesCleanly(from_, text.substr(0, size - back))) return back;
  }
  return 0;
}

// In UTF-8 every U+FFFD of the text is the three bytes EF BF BD, and every malformed part, a cut
// character's bytes included, decodes as one U+FFFD of its own; a code page of the system tells by
// a strict decoding. The last `cut` bytes are a cut character, which is no invalid input.
bool CodePageStream::HoldsInvalid(std::string_view bytes, size_t cut, const char16_t* units,
                                  int32_t count) const {
  if (decoder_ == Decoder::kRecord) return false;
  size_t replacements = Replacements(units, count);
  if (decoder_ == Decoder::kUtf8) {
    return replacements > Occurrences(bytes, kEncodedReplacement) + cut;
  }
  return replacements > 0 && !SystemDecodesCleanly(from_, bytes.substr(0, bytes.size() - cut));
}

Result<StreamReport> CodePageStream::Convert(std::string_view input, std::string& output) {
  report_ = {};
  for (size_t start = 0;;) {
    size_t nul = input.find('\0', start);
    bool segmentEnds = nul != std::string_view::npos;
    std::string_view part = input.substr(start, segmentEnds ? nul - start : std::string::npos);
    Result<void> taken = Take(part, segmentEnds, 0, output);
    if (!taken) return taken.failure();
    if (!segmentEnds) break;
    // A NUL ends a string for the converters; it is the byte 0 in every code page.
    output += '\0';
    start = nul + 1;
  }
  report_.incomplete = CutCharacter(held_) > 0;
  return report_;
}

Result<StreamReport> CodePageStream::Finish(std::string& output) {
  report_ = {};
  size_t cut = CutCharacter(held_);
  Result<void> taken = Take({}, true, cut, output);
  if (!taken) return taken.failure();
  report_.incomplete = cut > 0;
  return report_;
}

Result<void> CodePageStream::Take(std::string_view part, bool segmentEnds, size_t cut,
                                  std::string& output) {
  // Without bytes held, the part converts where it is and only its end is kept.
  bool fromHeld = !held_.empty();
  if (fromHeld) held_.append(part);
  std::string_view bytes = fromHeld ? std::string_view(held_) : part;
  size_t limit = segmentEnds ? bytes.size() : LastSplit(bytes, 0, bytes.size());
  if (limit == 0 && bytes.size() > longestHeld_) {
    return HeldTooLong(longestHeld_);
  }
  for (size_t start = 0; start < limit;) {
    // A chunk ends at the last place to split it, or, without one, with the rest.
    size_t end = limit - start > kChunkSize ? LastSplit(bytes, start, start + kChunkSize) : limit;
    if (end == start) end = limit;
    bool last = segmentEnds && end == bytes.size();
    Result<void> converted =
        ConvertChunk(bytes.substr(start, end - start), last, last ? cut : 0, output);
    if (!converted) return converted;
    start = end;
  }
  if (bytes.empty() && segmentEnds) {
    Result<void> ended = ConvertChunk({}, true, 0, output);
    if (!ended) return ended;
  }
  if (fromHeld) {
    held_.erase(0, limit);
  } else {
    held_.assign(part.substr(limit));
  }
  return {};
}

int32_t CodePageStream::DecodeInto(std::string_view bytes, char16_t* destination) {
  auto length = static_cast<int32_t>(bytes.size());
  switch (decoder_) {
    case Decoder::kUtf8:
      return Utf8Decode(bytes.data(), length, destination, length);
    case Decoder::kRecord:
      return TableByteToWide(*fromRecord_, bytes.data(), length, destination, length) - 1;
    case Decoder::kSingleByte:
    case Decoder::kMultiByte:
      break;
  }
  return SystemByteToWide(from_, bytes.data(), length, destination, length);
}

// The units that must wait at the end of a piece for what follows: a high surrogate, which pairs
// with the unit after it (and, in UTF-8, swallows it when it is no low one), and in decoded UTF-8
// an Arabic base letter, whose form depends on the letter after it.
size_t CodePageStream::WaitingUnits(const char16_t* units, size_t count) const {
  size_t ready = count;
  if (ready > 0 && decoder_ == Decoder::kUtf8 && ArabicBaseIndex(units[ready - 1]) >= 0) --ready;
  while (ready > 0 && IsHighSurrogate(units[ready - 1])) --ready;
  return count - ready;
}

// The chunk's units go after the units still waiting; all but those that must wait in turn are
// shaped (UTF-8) and encoded.
Result<void> CodePageStream::ConvertChunk(std::string_view chunk, bool segmentEnds, size_t cut,
                                          std::string& output) {
  size_t first = waiting_.size();
  wide_.resize(first + chunk.size() + 1);
  std::copy(waiting_.begin(), waiting_.end(), wide_.begin());
  char16_t* units = wide_.data() + first;
  size_t decoded = 0;
  if (!chunk.empty()) {
    int32_t result = DecodeInto(chunk, units);
    if (result <= 0) return Failure{"the text could not be converted"};
    decoded = std::min(static_cast<size_t>(result), chunk.size());
    report_.invalid =
        report_.invalid || HoldsInvalid(chunk, cut, units, static_cast<int32_t>(decoded));
  }
  bool arabic = decoder_ == Decoder::kUtf8 && Utf8MayHoldArabic(chunk.data(), chunk.size());
  if (arabic) NormalizeArabicForms(units, static_cast<int32_t>(decoded));
  size_t total = first + decoded;
  size_t ready = segmentEnds ? total : total - WaitingUnits(wide_.data(), total);
  if (total - ready > longestHeld_) {
    return HeldTooLong(longestHeld_);
  }
  char16_t after = ready < total ? wide_[ready] : 0;
  char16_t before = before_;
  // The unit before the next piece's first, as decoded.
  if (ready > 0) before_ = wide_[ready - 1];
  bool letterWaited = std::any_of(waiting_.begin(), waiting_.end(),
                                  [](char16_t unit) { return ArabicBaseIndex(unit) >= 0; });
  if (arabic || letterWaited) {
    ShapeArabicBetween(wide_.data(), static_cast<int32_t>(ready), before, after);
  }
  waiting_.assign(wide_.begin() + static_cast<std::ptrdiff_t>(ready),
                  wide_.begin() + static_cast<std::ptrdiff_t>(total));
  Result<void> encoded = Encode(wide_.data(), static_cast<int32_t>(ready), output);
  if (!encoded) return encoded;
  if (segmentEnds) EndSegment();
  return {};
}

// As a string ends at its NUL, a U+0000 that a record decodes from another byte ends the
// segment's text (no other decoder gives one but for the byte 0).
Result<void> CodePageStream::Encode(const char16_t* units, int32_t count, std::string& output) {
  if (cut_ || count == 0) return {};
  if (decoder_ == Decoder::kRecord) {
    const char16_t* nul = std::find(units, units + count, u'\0');
    if (nul != units + count) {
      cut_ = true;
      count = static_cast<int32_t>(nul - units);
      if (count == 0) return {};
    }
  }
  int32_t capacity = count * static_cast<int32_t>(kMostBytesPerUnit);
  encoded_.resize(static_cast<size_t>(capacity) + 1);
  int32_t written = 0;
  switch (encoder_) {
    case Encoder::kUtf8:
      written = Utf8Encode(units, count, encoded_.data(), capacity);
      break;
    case Encoder::kRecord:
      written = TableWideToByte(*toLookup_, units, count, encoded_.data(), capacity);
      break;
    case Encoder::kSystem:
      written = SystemWideToByte(to_, units, count, encoded_.data(), capacity);
      break;
  }
  if (written <= 0) return Failure{"the text could not be converted"};
  output.append(encoded_.data(), static_cast<size_t>(written));
  return {};
}

void CodePageStream::EndSegment() {
  waiting_.clear();
  before_ = 0;
  cut_ = false;
}
