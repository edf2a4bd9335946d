// Reads file records from arbitrary bytes until the reader stops, and checks that every record it
// accepts writes back as exactly the bytes it came from.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "strings/dstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the length limit, so short and refused records both occur.
  int32_t maxLength = data[0] == 0xFF ? 65535 : data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (input.empty()) return 0;
  std::FILE* file = fmemopen(input.data(), input.size(), "rb");
  if (file == nullptr) return 0;
  DString record;
  long start = 0;
  while (record.ReadRecord(file, maxLength)) {
    long end = std::ftell(file);
    std::string consumed =
        input.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    // A text holding a NUL reads shorter than its record; the rest must round-trip exactly.
    if (consumed.find('\0', 2) == std::string::npos) {
      char* buffer = nullptr;
      size_t written = 0;
      std::FILE* out = open_memstream(&buffer, &written);
      if (record.WriteRecord(out) != '\n') std::abort();
      std::fclose(out);
      if (std::string(buffer, written) != consumed) std::abort();
      std::free(buffer);
    }
    start = end;
  }
  std::fclose(file);
  return 0;
}
