// Re-encoding a text that arrives in blocks of any size, in bounded memory, with exactly the output
// of converting the whole text at once: each block converts up to the last place where the
// converters' result cannot depend on what follows (a character is never split, nor Arabic
// letters that shape each other), and the rest waits for the next block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/result.h"

class StreamConverter {
 public:
  // Takes each stretch of converted bytes; false stops the conversion.
  using Sink = std::function<bool(std::string_view bytes)>;

  // Input gathered before it converts, so each converter call has a large text to work on.
  static constexpr size_t kBlockSize = 1024 * 1024;
  // The longest input held back for want of a place to split it (a long run of joined Arabic
  // letters, or of double-byte characters none of whose bytes is ASCII).
  static constexpr size_t kLongestUnsplit = 16 * 1024 * 1024;

  // `from` and `to` are code pages the converters know. Messages name `inputName`.
  StreamConverter(int32_t from, int32_t to, std::string inputName, Sink sink,
                  size_t blockSize = kBlockSize, size_t longestUnsplit = kLongestUnsplit);

  // Takes the next bytes of the input and converts once a block has gathered. True while the
  // conversion goes on, false once the sink stopped it, a failure when the text cannot be
  // converted or held.
  Result<bool> Add(std::string_view bytes);
  // Converts what is held now, up to its last place to split: for input that arrives slowly.
  Result<bool> ConvertReady();
  // Converts what is held at the end of the input.
  Result<bool> Finish();

 private:
  enum class SplitRule { kAnywhere, kUtf8, kAfterAscii, kAfterAsciiButDigits };
  static SplitRule SplitRuleOf(int32_t from, int32_t to);

  // The length of the longest held prefix that converts on its own, 0 when there is none.
  size_t SplitPoint() const;
  // Converts the first `size` held bytes and lets them go.
  Result<bool> ConvertHeld(size_t size);
  // Text without NUL bytes, decoded into wide_: the units, as MultiByteToWide counts them.
  int32_t Decode(std::string_view segment);
  Result<bool> ConvertSegment(std::string_view segment);

  int32_t from_;
  int32_t to_;
  SplitRule rule_;
  std::string inputName_;
  Sink sink_;
  size_t blockSize_;
  size_t longestUnsplit_;
  std::string held_;
  std::vector<char16_t> wide_;
  std::vector<char> encoded_;
};
