// The reader of test vector files. Vector files are small: the whole file is read and split into
// lines and blank-separated fields.
#include "testing/vector_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/host/host_facts.h"
#include "runtime/hex.h"
#include "testing/test_support.h"

std::vector<VectorLine> ReadVectorFile(std::string_view name) {
  std::string path = TestDataPath("vectors/" + std::string(name));
  std::istringstream content(ReadFileOrFail(path));
  std::vector<VectorLine> vectors;
  std::string line;
  // Skipped lines are counted too, so a vector's number is its line in the file, starting at 1.
  for (int number = 1; std::getline(content, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    VectorLine vector{number, {}};
    std::istringstream fields(line);
    std::string field;
    while (fields >> field) {
      if (field == "-") {
        // The empty entry keeps the fields after it at their positions.
        vector.fields.emplace_back();
        continue;
      }
      auto bytes = ce::ParseHexBytes(field);
      EXPECT_TRUE(bytes.has_value()) << path << ":" << number << ": not hexadecimal: " << field;
      // A malformed field fails the test but is still stored, as no bytes, so the later fields do
      // not shift.
      vector.fields.push_back(bytes.value_or(Bytes{}));
    }
    vectors.push_back(std::move(vector));
  }
  // Tests that loop over the vectors would pass without checking anything if the file held only
  // comments or blank lines.
  EXPECT_FALSE(vectors.empty()) << path << " holds no vectors";
  return vectors;
}

std::string HexOf(const uint8_t* bytes, size_t size) {
  return HexText(bytes, size, true);
}
