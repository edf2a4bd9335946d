// A reader for the published test vector files of testdata/vectors: one vector a line, its
// fields hexadecimal byte strings separated by blanks ("-" for no bytes), "#" starting a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct VectorLine {
  int lineNumber;
  std::vector<Bytes> fields;
};

// Every vector of the file vectors/<name>; fails the test when the file cannot be read or a field
// is not hexadecimal.
std::vector<VectorLine> ReadVectorFile(std::string_view name);

// Lower-case hexadecimal of the bytes.
std::string HexOf(const uint8_t* bytes, size_t size);
inline std::string HexOf(const Bytes& bytes) {
  return HexOf(bytes.data(), bytes.size());
}
