// The skip-table search against memmem on outside bytes, with every kernel set the machine can
// run: the first byte gives the pattern's length, the pattern follows, and the rest is the text,
// searched as bytes and, up to its first NUL, as a DString.
#include <string.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/dstring.h"
#include "text/search_kernels.h"
#include "text/skip_table_search.h"

namespace {

int64_t MemmemIndex(const std::string& text, const std::string& pattern) {
  const void* found = memmem(text.data(), text.size(), pattern.data(), pattern.size());
  return found == nullptr ? -1 : static_cast<const char*>(found) - text.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t m = std::min<size_t>(1 + data[0] % 64, size - 1);
  std::string pattern(reinterpret_cast<const char*>(data + 1), m);
  std::string text(reinterpret_cast<const char*>(data + 1 + m), size - 1 - m);
  // The pattern is NUL-terminated text: it ends at its first NUL.
  pattern = pattern.substr(0, pattern.find('\0'));
  if (pattern.empty()) return 0;
  const std::string upToNul = text.substr(0, text.find('\0'));
  const int64_t expected = MemmemIndex(text, pattern);
  const int64_t expectedUpToNul = MemmemIndex(upToNul, pattern);
  DString string(upToNul.c_str());
  for (const SearchKernels& kernels : SearchKernelChoices()) {
    UseSearchKernels(kernels);
    TBoyerMoore search(pattern.c_str());
    if (search.Search(text.data(), static_cast<int32_t>(text.size())) != expected) std::abort();
    if (SearchText(string, pattern.c_str()) != expectedUpToNul) std::abort();
  }
  return 0;
}
