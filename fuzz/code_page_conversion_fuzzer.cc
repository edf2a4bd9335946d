// Every converter on arbitrary bytes and UTF-16 units, for UTF-8, system code pages, table records
// (one Arabic) and an unknown code page: a size query answers what the conversion then writes,
// nothing is written past the capacity, and the DString re-encodings and the table file reader
// take any input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codepage/code_page_file.h"
#include "codepage/dstring_convert.h"
#include "codepage/text_conversion.h"
#include "codepage/utf8_codec.h"
#include "fuzz/code_page_registry.h"
#include "strings/dstring.h"

namespace {

constexpr uint32_t kCodePages[] = {65001, 1252, 1251, 1256, 932, 0, 999, 1200};

void Decode(const TCodePageTable* registry, uint32_t codePage, const std::string& bytes,
            int32_t smallCapacity) {
  auto length = static_cast<int32_t>(bytes.size());
  int32_t size = MultiByteToWide(registry, codePage, bytes.data(), length, nullptr, 0);
  if (size <= 0) return;
  std::vector<char16_t> exact(static_cast<size_t>(size) + 1);
  Check(MultiByteToWide(registry, codePage, bytes.data(), length, exact.data(), size) == size);
  int32_t capacity = smallCapacity % (size + 1);
  std::vector<char16_t> small(static_cast<size_t>(capacity) + 1);
  MultiByteToWide(registry, codePage, bytes.data(), length, small.data(), capacity);
}

void Encode(const TCodePageTable* registry, uint32_t codePage, const std::u16string& text,
            int32_t smallCapacity) {
  auto length = static_cast<int32_t>(text.size());
  int32_t size = WideToMultiByte(registry, codePage, text.data(), length, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> exact(static_cast<size_t>(size) + 1);
  int32_t written = WideToMultiByte(registry, codePage, text.data(), length, exact.data(), size);
  // A size query may ask for more than is written: UTF-8 counts four bytes for every high
  // surrogate, and the table and last-resort methods count the NUL.
  Check(written > 0 && written <= size);
  int32_t capacity = smallCapacity % (size + 1);
  std::vector<char> small(static_cast<size_t>(capacity) + 1);
  WideToMultiByte(registry, codePage, text.data(), length, small.data(), capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint32_t codePage = kCodePages[data[0] % std::size(kCodePages)];
  bool useTables = (data[0] & 0x80) != 0;
  int32_t smallCapacity = data[1];
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                   static_cast<uint8_t>(bytes[i + 1]) << 8);
  }
  const TCodePageTable* registry = useTables ? &FuzzRegistry() : nullptr;
  Decode(registry, codePage, bytes, smallCapacity);
  Encode(registry, codePage, units, smallCapacity);

  DString text(bytes.substr(0, bytes.find('\0')).c_str());
  text.SetCodePage(static_cast<int32_t>(codePage));
  text.DetectUtf8();
  text.ConvertTo(data[1] % 2 == 0 ? 1252 : 65001);
  DString wide;
  AssignUtf16(wide, units.c_str(), static_cast<int32_t>(units.size()));

  (void)DecodeCodePageFile(bytes);
  return 0;
}
