// The library's UTF-8 codec against ICU and iconv, and single-byte code pages through the
// library's converters (the system converter's tables) against ICU's ucnv and iconv, on 64 KiB
// texts. Bytes per second count the UTF-8 or code page bytes of the text.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "codepage/code_page_table.h"
#include "codepage/text_conversion.h"
#include "codepage/utf8_codec.h"

namespace {

constexpr size_t kTextBytes = 64 * 1024;

void AppendUtf16(std::u16string& text, char32_t c) {
  if (c < 0x10000) {
    text += static_cast<char16_t>(c);
  } else {
    text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

size_t Utf8Length(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// About 64 KiB of UTF-8: ASCII only, or a mix of ASCII words, accented Latin, Cyrillic, Greek,
// CJK and an occasional emoji.
const std::u16string& Text(bool mixed) {
  static const std::array<std::u16string, 2> texts = [] {
    std::array<std::u16string, 2> result;
    for (int kind = 0; kind < 2; ++kind) {
      std::mt19937 random(7);
      size_t bytes = 0;
      while (bytes < kTextBytes - 4) {
        uint32_t pick = static_cast<uint32_t>(random() % 100);
        char32_t c = static_cast<char32_t>(U'a' + random() % 26);
        if (kind == 1) {
          if (pick >= 60 && pick < 75) c = static_cast<char32_t>(U'\u00C0' + random() % 0x40);
          if (pick >= 75 && pick < 85) c = static_cast<char32_t>(U'\u0410' + random() % 0x40);
          if (pick >= 85 && pick < 90) c = static_cast<char32_t>(U'\u03B1' + random() % 0x18);
          if (pick >= 90 && pick < 99) c = static_cast<char32_t>(U'\u4E00' + random() % 0x2000);
          if (pick == 99) c = static_cast<char32_t>(U'\U0001F600' + random() % 0x40);
        }
        if (pick % 7 == 0) c = U' ';
        if (bytes + Utf8Length(c) > kTextBytes) break;
        AppendUtf16(result[static_cast<size_t>(kind)], c);
        bytes += Utf8Length(c);
      }
    }
    return result;
  }();
  return texts[mixed ? 1 : 0];
}

std::string IcuToUtf8(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::string bytes(text.size() * 3, '\0');
  int32_t length = 0;
  u_strToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), &length, text.data(),
              static_cast<int32_t>(text.size()), &status);
  bytes.resize(static_cast<size_t>(length));
  return bytes;
}

void Finish(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// One iconv descriptor for a whole benchmark, reset before each conversion.
class IconvConverter {
 public:
  IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvConverter() { iconv_close(cd_); }
  size_t Convert(const void* source, size_t size, void* destination, size_t capacity) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(static_cast<const char*>(source));
    char* out = static_cast<char*>(destination);
    size_t outLeft = capacity;
    iconv(cd_, &in, &size, &out, &outLeft);
    return capacity - outLeft;
  }

 private:
  iconv_t cd_;
};

// ---- UTF-8 ----

void Utf8EncodeOurs(benchmark::State& state, bool mixed) {
  const std::u16string& text = Text(mixed);
  std::vector<char> out(kTextBytes + 16);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Utf8Encode(text.data(), static_cast<int32_t>(text.size()), out.data(),
                                        static_cast<int32_t>(out.size()) - 1));
  }
  Finish(state, IcuToUtf8(text).size());
}

void Utf8EncodeIcu(benchmark::State& state, bool mixed) {
  const std::u16string& text = Text(mixed);
  std::vector<char> out(kTextBytes + 16);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                static_cast<int32_t>(text.size()), &status);
    benchmark::DoNotOptimize(length);
  }
  Finish(state, IcuToUtf8(text).size());
}

void Utf8EncodeIconv(benchmark::State& state, bool mixed) {
  const std::u16string& text = Text(mixed);
  std::vector<char> out(kTextBytes + 16);
  IconvConverter converter("UTF-8", "UTF-16LE");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        converter.Convert(text.data(), text.size() * 2, out.data(), out.size()));
  }
  Finish(state, IcuToUtf8(text).size());
}

void Utf8DecodeOurs(benchmark::State& state, bool mixed) {
  std::string bytes = IcuToUtf8(Text(mixed));
  std::vector<char16_t> out(bytes.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Utf8Decode(bytes.data(), static_cast<int32_t>(bytes.size()),
                                        out.data(), static_cast<int32_t>(bytes.size())));
  }
  Finish(state, bytes.size());
}

void Utf8DecodeIcu(benchmark::State& state, bool mixed) {
  std::string bytes = IcuToUtf8(Text(mixed));
  std::vector<char16_t> out(bytes.size() + 1);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                  static_cast<int32_t>(bytes.size()), &status);
    benchmark::DoNotOptimize(length);
  }
  Finish(state, bytes.size());
}

void Utf8DecodeIconv(benchmark::State& state, bool mixed) {
  std::string bytes = IcuToUtf8(Text(mixed));
  std::vector<char16_t> out(bytes.size() + 1);
  IconvConverter converter("UTF-16LE", "UTF-8");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        converter.Convert(bytes.data(), bytes.size(), out.data(), out.size() * 2));
  }
  Finish(state, bytes.size());
}

// ---- Single-byte code pages ----

// 64 KiB of text in the code page: ASCII words mixed with the code page's upper half.
std::u16string SingleByteText(uint32_t codePage) {
  std::mt19937 random(codePage);
  std::string bytes;
  while (bytes.size() < kTextBytes) {
    uint32_t pick = static_cast<uint32_t>(random() % 100);
    char c = static_cast<char>(pick < 60   ? 'a' + random() % 26
                               : pick < 70 ? ' '
                                           : 0xC0 + random() % 0x40);
    bytes += c;
  }
  std::u16string text(bytes.size() + 1, u'\0');
  int32_t units =
      MultiByteToWide(g_codePages, codePage, bytes.data(), static_cast<int32_t>(bytes.size()),
                      text.data(), static_cast<int32_t>(bytes.size()));
  text.resize(static_cast<size_t>(units));
  return text;
}

UConverter* IcuConverter(uint32_t codePage) {
  UErrorCode status = U_ZERO_ERROR;
  std::string name = "windows-" + std::to_string(codePage);
  return ucnv_open(name.c_str(), &status);
}

std::string IconvName(uint32_t codePage) {
  return "CP" + std::to_string(codePage);
}

void EncodeOurs(benchmark::State& state, uint32_t codePage) {
  std::u16string text = SingleByteText(codePage);
  std::vector<char> out(text.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(WideToMultiByte(g_codePages, codePage, text.data(),
                                             static_cast<int32_t>(text.size()), out.data(),
                                             static_cast<int32_t>(text.size())));
  }
  Finish(state, text.size());
}

void EncodeIcu(benchmark::State& state, uint32_t codePage) {
  std::u16string text = SingleByteText(codePage);
  std::vector<char> out(text.size() + 1);
  UConverter* converter = IcuConverter(codePage);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    benchmark::DoNotOptimize(ucnv_fromUChars(converter, out.data(),
                                             static_cast<int32_t>(out.size()), text.data(),
                                             static_cast<int32_t>(text.size()), &status));
  }
  ucnv_close(converter);
  Finish(state, text.size());
}

void EncodeIconv(benchmark::State& state, uint32_t codePage) {
  std::u16string text = SingleByteText(codePage);
  std::vector<char> out(text.size() + 1);
  IconvConverter converter(IconvName(codePage).c_str(), "UTF-16LE");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        converter.Convert(text.data(), text.size() * 2, out.data(), out.size()));
  }
  Finish(state, text.size());
}

std::string SingleByteBytes(uint32_t codePage) {
  std::u16string text = SingleByteText(codePage);
  std::string bytes(text.size() + 1, '\0');
  WideToMultiByte(g_codePages, codePage, text.data(), static_cast<int32_t>(text.size()),
                  bytes.data(), static_cast<int32_t>(text.size()));
  bytes.resize(text.size());
  return bytes;
}

void DecodeOurs(benchmark::State& state, uint32_t codePage) {
  std::string bytes = SingleByteBytes(codePage);
  std::vector<char16_t> out(bytes.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MultiByteToWide(g_codePages, codePage, bytes.data(),
                                             static_cast<int32_t>(bytes.size()), out.data(),
                                             static_cast<int32_t>(bytes.size())));
  }
  Finish(state, bytes.size());
}

void DecodeIcu(benchmark::State& state, uint32_t codePage) {
  std::string bytes = SingleByteBytes(codePage);
  std::vector<char16_t> out(bytes.size() + 1);
  UConverter* converter = IcuConverter(codePage);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    benchmark::DoNotOptimize(ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                           bytes.data(), static_cast<int32_t>(bytes.size()),
                                           &status));
  }
  ucnv_close(converter);
  Finish(state, bytes.size());
}

void DecodeIconv(benchmark::State& state, uint32_t codePage) {
  std::string bytes = SingleByteBytes(codePage);
  std::vector<char16_t> out(bytes.size() + 1);
  IconvConverter converter("UTF-16LE", IconvName(codePage).c_str());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        converter.Convert(bytes.data(), bytes.size(), out.data(), out.size() * 2));
  }
  Finish(state, bytes.size());
}

}  // namespace

BENCHMARK_CAPTURE(Utf8EncodeOurs, "", false)->Name("utf8_encode/ascii/ours");
BENCHMARK_CAPTURE(Utf8EncodeIcu, "", false)->Name("utf8_encode/ascii/icu");
BENCHMARK_CAPTURE(Utf8EncodeIconv, "", false)->Name("utf8_encode/ascii/iconv");
BENCHMARK_CAPTURE(Utf8EncodeOurs, "", true)->Name("utf8_encode/mixed/ours");
BENCHMARK_CAPTURE(Utf8EncodeIcu, "", true)->Name("utf8_encode/mixed/icu");
BENCHMARK_CAPTURE(Utf8EncodeIconv, "", true)->Name("utf8_encode/mixed/iconv");
BENCHMARK_CAPTURE(Utf8DecodeOurs, "", false)->Name("utf8_decode/ascii/ours");
BENCHMARK_CAPTURE(Utf8DecodeIcu, "", false)->Name("utf8_decode/ascii/icu");
BENCHMARK_CAPTURE(Utf8DecodeIconv, "", false)->Name("utf8_decode/ascii/iconv");
BENCHMARK_CAPTURE(Utf8DecodeOurs, "", true)->Name("utf8_decode/mixed/ours");
BENCHMARK_CAPTURE(Utf8DecodeIcu, "", true)->Name("utf8_decode/mixed/icu");
BENCHMARK_CAPTURE(Utf8DecodeIconv, "", true)->Name("utf8_decode/mixed/iconv");
BENCHMARK_CAPTURE(EncodeOurs, "", 1252)->Name("cp1252_encode/64KiB/ours");
BENCHMARK_CAPTURE(EncodeIcu, "", 1252)->Name("cp1252_encode/64KiB/icu");
BENCHMARK_CAPTURE(EncodeIconv, "", 1252)->Name("cp1252_encode/64KiB/iconv");
BENCHMARK_CAPTURE(DecodeOurs, "", 1252)->Name("cp1252_decode/64KiB/ours");
BENCHMARK_CAPTURE(DecodeIcu, "", 1252)->Name("cp1252_decode/64KiB/icu");
BENCHMARK_CAPTURE(DecodeIconv, "", 1252)->Name("cp1252_decode/64KiB/iconv");
BENCHMARK_CAPTURE(EncodeOurs, "", 1251)->Name("cp1251_encode/64KiB/ours");
BENCHMARK_CAPTURE(EncodeIcu, "", 1251)->Name("cp1251_encode/64KiB/icu");
BENCHMARK_CAPTURE(EncodeIconv, "", 1251)->Name("cp1251_encode/64KiB/iconv");
BENCHMARK_CAPTURE(DecodeOurs, "", 1251)->Name("cp1251_decode/64KiB/ours");
BENCHMARK_CAPTURE(DecodeIcu, "", 1251)->Name("cp1251_decode/64KiB/icu");
BENCHMARK_CAPTURE(DecodeIconv, "", 1251)->Name("cp1251_decode/64KiB/iconv");
BENCHMARK_MAIN();
