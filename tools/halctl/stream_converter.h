// Re-encoding a text that arrives in blocks of any size, in bounded memory, with exactly the output
// of converting the whole text at once: each block converts up to the last place where the
// converters' result cannot depend on what follows (a character is never split, nor Arabic
// letters that shape each other), and the rest waits for the next block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/result.h"

class StreamConverter {
 public:
  // Takes each stretch of converted bytes; false stops the conversion.
  using Sink = std::function<bool(std::string_view bytes)>;

  // Input gathered before it converts, and read at once.
  static constexpr size_t kBlockSize = 1024 * 1024;
  // Input converted by one pass of the converters, so that its UTF-16 text stays in the cache.
  static constexpr size_t kChunkSize = 64 * 1024;
  // The longest input held back for want of a place to split it (a long run of Arabic letters
  // without a space, or of double-byte characters none of whose bytes is ASCII).
  static constexpr size_t kLongestUnsplit = 16 * 1024 * 1024;

  // `from` and `to` are code pages the converters know. Messages name `inputName`.
  StreamConverter(int32_t from, int32_t to, std::string inputName, Sink sink,
                  size_t blockSize = kBlockSize, size_t longestUnsplit = kLongestUnsplit);

  // Room for `size` more bytes of input after those held, to read into; Added takes them.
  std::span<char> Space(size_t size);
  // Takes the next `count` bytes of the input, written to Space, and converts once a block has
  // gathered. True while the conversion goes on, false once the sink stopped it, a failure when
  // the text cannot be converted or held.
  Result<bool> Added(size_t count);
  // Space and Added for bytes that are elsewhere.
  Result<bool> Add(std::string_view bytes);
  // Converts what is held now, up to its last place to split: for input that arrives slowly.
  Result<bool> ConvertReady();
  // Converts what is held at the end of the input.
  Result<bool> Finish();

 private:
  enum class SplitRule { kAnywhere, kUtf8, kAfterAscii, kAfterAsciiButDigits };
  static SplitRule SplitRuleOf(int32_t from, int32_t to);

  // The last place in (after, limit] where the held input may be split, or `after` when there
  // is none.
  size_t LastSplit(size_t after, size_t limit) const;
  // Converts the first `size` held bytes, a chunk at a time, and lets them go.
  Result<bool> ConvertHeld(size_t size);
  Result<bool> ConvertChunk(std::string_view chunk);
  Result<bool> ConvertSegment(std::string_view segment);

  int32_t from_;
  int32_t to_;
  SplitRule rule_;
  std::string inputName_;
  Sink sink_;
  size_t blockSize_;
  size_t longestUnsplit_;
  std::vector<char> held_;  // the first heldSize_ bytes are input not yet converted
  size_t heldSize_ = 0;
  std::vector<char16_t> wide_;
  std::vector<char> encoded_;
};
