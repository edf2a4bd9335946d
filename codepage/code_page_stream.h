// Conversion of a text that arrives in pieces of any size from one code page into another, with
// exactly the bytes of converting it whole: each NUL-free stretch as a DString converts it, the
// NULs passed through. The code pages are resolved once, when the stream opens; a character cut by
// the end of a piece waits for the rest, and Arabic letters are shaped across pieces. Each call
// tells input that is no text of the code page from input that ends inside a character, as LLVM's
// ConvertUTF tells sourceIllegal from sourceExhausted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/code_page_table.h"
#include "runtime/result.h"

class ByteOfUnit;

// What a call found in the input it was given.
struct StreamReport {
  // Bytes that are no character of the source code page were converted as its replacement
  // (U+FFFD, then whatever the target makes of it).
  bool invalid = false;
  // The input ends inside a character. After Convert its bytes wait for the next call; after
  // Finish they were converted as the replacement (and do not count as invalid).
  bool incomplete = false;
};

class CodePageStream {
 public:
  // Input converted by one pass of the converters, so that its UTF-16 text stays in the cache.
  static constexpr size_t kChunkSize = 64 * 1024;
  // The longest input held back for want of a place to split it (double-byte text none of whose
  // bytes is ASCII, or Arabic text of a loaded record without a space).
  static constexpr size_t kLongestHeld = 16 * 1024 * 1024;

  // A stream through the records of `registry` (which may be null) as they are now; a failure
  // when a code page is none the converters know.
  static Result<std::unique_ptr<CodePageStream>> Open(const TCodePageTable* registry, uint32_t from,
                                                      uint32_t to,
                                                      size_t longestHeld = kLongestHeld);
  ~CodePageStream();
  CodePageStream(const CodePageStream&) = delete;
  CodePageStream& operator=(const CodePageStream&) = delete;

  // Converts `input` after what earlier calls held back and appends to `output` all whose
  // conversion cannot change with what follows. A failure when the text cannot be converted, or
  // when more than the longest held would have to wait.
  Result<StreamReport> Convert(std::string_view input, std::string& output);
  // The end of the input: converts what is held. The stream may then take a new text.
  Result<StreamReport> Finish(std::string& output);

 private:
  enum class Decoder { kUtf8, kRecord, kSingleByte, kMultiByte };
  enum class Encoder { kUtf8, kRecord, kSystem };

  CodePageStream(uint32_t from, uint32_t to, size_t longestHeld);

  bool SplitsAt(std::string_view bytes, size_t p) const;
  size_t LastSplit(std::string_view bytes, size_t after, size_t limit) const;
  // How many bytes at the end of `bytes` are a character cut short, 0 when none.
  size_t CutCharacter(std::string_view bytes) const;
  bool HoldsInvalid(std::string_view bytes, size_t cut, const char16_t* units, int32_t count) const;

  // Converts `part` after the held bytes, all of it when `segmentEnds`, else up to its last
  // place to split; `cut` bytes at the very end are a character cut by the end of the input.
  Result<void> Take(std::string_view part, bool segmentEnds, size_t cut, std::string& output);
  Result<void> ConvertChunk(std::string_view chunk, bool segmentEnds, size_t cut,
                            std::string& output);
  size_t WaitingUnits(const char16_t* units, size_t count) const;
  Result<void> Encode(const char16_t* units, int32_t count, std::string& output);
  int32_t DecodeInto(std::string_view bytes, char16_t* destination);
  void EndSegment();

  uint32_t from_;
  uint32_t to_;
  size_t longestHeld_;
  Decoder decoder_ = Decoder::kSingleByte;
  Encoder encoder_ = Encoder::kSystem;
  uint32_t maxCharSize_ = 1;
  // Copies of the records, so that later changes of the registry leave the stream as it opened.
  std::unique_ptr<TCodePageVorel> fromRecord_;
  std::unique_ptr<TCodePageVorel> toRecord_;
  std::unique_ptr<ByteOfUnit> toLookup_;

  std::string held_;               // input bytes not yet converted
  std::vector<char16_t> waiting_;  // units decoded, not yet encoded: what follows may change them
  char16_t before_ = 0;            // the unit before the next units, as decoded (0: none)
  bool cut_ = false;               // the segment decoded U+0000, where its text ends
  StreamReport report_;
  std::vector<char16_t> wide_;
  std::vector<char> encoded_;
};
