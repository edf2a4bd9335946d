// The streaming conversion on arbitrary bytes between UTF-8, system code pages and table records
// (one Arabic): the text fed in pieces of sizes the input chooses gives the bytes and the reports
// of feeding it at once, and those bytes are what the converters give each NUL-free stretch whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/code_page_stream.h"
#include "codepage/text_conversion.h"
#include "fuzz/code_page_registry.h"

namespace {

constexpr uint32_t kCodePages[] = {65001, 1252, 1251, 1256, 932, 54936, 949, 1253};

// One NUL-free stretch as DString::ConvertTo converts it (without its shortcut for equal pages).
std::string WholePiece(const TCodePageTable* registry, std::string_view piece, uint32_t from,
                       uint32_t to) {
  auto length = static_cast<int32_t>(piece.size());
  if (length == 0) return {};
  std::vector<char16_t> wide(piece.size() + 1, u'\0');
  int32_t units =
      std::min(MultiByteToWide(registry, from, piece.data(), length, wide.data(), length), length);
  while (units > 0 && wide[static_cast<size_t>(units) - 1] == u'\0') --units;
  if (units <= 0) return {};
  int32_t size = WideToMultiByte(registry, to, wide.data(), units, nullptr, 0);
  std::vector<char> bytes(static_cast<size_t>(size) + 10, '\0');
  WideToMultiByte(registry, to, wide.data(), units, bytes.data(), size + 10);
  return bytes.data();
}

struct Run {
  std::string output;
  bool invalid = false;
  bool incomplete = false;
};

// The text in pieces of the given sizes (each taken modulo what is left, at least one byte).
Run Streamed(const TCodePageTable* registry, uint32_t from, uint32_t to, std::string_view text,
             std::string_view sizes) {
  Result<std::unique_ptr<CodePageStream>> stream = CodePageStream::Open(registry, from, to);
  Check(stream.ok());
  Run run;
  size_t next = 0;
  for (size_t at = 0; at < text.size();) {
    size_t size =
        sizes.empty() ? text.size() : 1 + static_cast<uint8_t>(sizes[next++ % sizes.size()]) % 64;
    size = std::min(size, text.size() - at);
    Result<StreamReport> report = (*stream)->Convert(text.substr(at, size), run.output);
    Check(report.ok());
    run.invalid = run.invalid || report->invalid;
    at += size;
  }
  Result<StreamReport> finished = (*stream)->Finish(run.output);
  Check(finished.ok());
  run.invalid = run.invalid || finished->invalid;
  run.incomplete = finished->incomplete;
  return run;
}

}  // namespace

// The first byte picks the code pages and whether the records convert; the next eight the piece
// sizes; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  uint32_t from = kCodePages[data[0] % 8];
  uint32_t to = kCodePages[(data[0] >> 3) % 8];
  const TCodePageTable* registry = (data[0] & 0x40) != 0 ? &FuzzRegistry() : nullptr;
  std::string_view sizes(reinterpret_cast<const char*>(data) + 1, 8);
  std::string_view text(reinterpret_cast<const char*>(data) + 9, size - 9);
  Run pieces = Streamed(registry, from, to, text, sizes);
  Run once = Streamed(registry, from, to, text, {});
  Check(pieces.output == once.output);
  Check(pieces.invalid == once.invalid && pieces.incomplete == once.incomplete);
  std::string whole;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\0', start), text.size());
    whole += WholePiece(registry, text.substr(start, end - start), from, to);
    if (end < text.size()) whole += '\0';
    start = end + 1;
  }
  Check(pieces.output == whole);
  return 0;
}
