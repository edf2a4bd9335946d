// Every map entry is derived per byte: the byte's character is taken through the host's rule and
// brought back into the code page; where the result has no byte of its own the byte maps to
// itself (case maps, the punctuation-to-space variant) or to '-' (the ASCII-only variant).
#include "codepage/record_builder.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>

#include "codepage/arabic_forms_table.h"
#include "codepage/arabic_shaping.h"
#include "platform/ce/code_page_conversion.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The byte of a character in the code page, or -1 when it has none.
int ByteOf(uint32_t codePage, char16_t unit) {
  char byte[4];
  ce::BOOL used = ce::kFalse;
  int32_t written = ce::WideCharToMultiByte(codePage, 0, &unit, 1, byte, 4, nullptr, &used);
  if (written != 1 || used != ce::kFalse) return -1;
  return static_cast<uint8_t>(byte[0]);
}

// The host's ASCII transliteration of a letter when it is one ASCII letter, else 0. Runs under
// a UTF-8 locale.
char AsciiBase(iconv_t toAscii, char16_t unit) {
  if (iswalpha(unit) == 0) return 0;
  char input[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  char output[16];
  char* in = input;
  char* out = output;
  size_t inLeft = 2;
  size_t outLeft = sizeof output;
  iconv(toAscii, nullptr, nullptr, nullptr, nullptr);
  if (iconv(toAscii, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return 0;
  if (out - output != 1) return 0;
  char c = output[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c : 0;
}

void FillCaseMaps(uint32_t codePage, const char16_t (&characters)[256], TCodePageVorel& record) {
  locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  for (int byte = 0; byte < 256; ++byte) {
    char16_t unit = characters[byte];
    auto self = static_cast<uint8_t>(byte);
    record.upperMap[byte] = self;
    record.lowerMap[byte] = self;
    if (unit == kReplacement || unicode == static_cast<locale_t>(nullptr)) continue;
    int upper = ByteOf(codePage, static_cast<char16_t>(towupper_l(unit, unicode)));
    int lower = ByteOf(codePage, static_cast<char16_t>(towlower_l(unit, unicode)));
    if (upper >= 0) record.upperMap[byte] = static_cast<uint8_t>(upper);
    if (lower >= 0) record.lowerMap[byte] = static_cast<uint8_t>(lower);
  }
  if (unicode != static_cast<locale_t>(nullptr)) freelocale(unicode);
}

void FillPlainMaps(const char16_t (&characters)[256], TCodePageVorel& record) {
  // The host transliterates by the locale's rules, which only a UTF-8 locale has.
  locale_t previous = uselocale(newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)));
  iconv_t toAscii = iconv_open("ASCII//TRANSLIT", "UTF-16LE");
  for (int byte = 0; byte < 256; ++byte) {
    auto self = static_cast<uint8_t>(byte);
    if (byte < 128) {
      bool punctuation = byte == '\'' || byte == '-' || byte == '_';
      record.plainMap[byte] = punctuation ? ' ' : self;
      record.plainAsciiMap[byte] = self;
      continue;
    }
    char base = toAscii == reinterpret_cast<iconv_t>(-1) ? 0 : AsciiBase(toAscii, characters[byte]);
    record.plainMap[byte] = base != 0 ? static_cast<uint8_t>(base) : self;
    record.plainAsciiMap[byte] = base != 0 ? static_cast<uint8_t>(base) : '-';
  }
  if (toAscii != reinterpret_cast<iconv_t>(-1)) iconv_close(toAscii);
  locale_t mine = uselocale(previous);
  if (mine != LC_GLOBAL_LOCALE) freelocale(mine);
}

// Blocks 1..4: each Arabic letter's isolated, initial, medial and final forms; every other byte
// keeps its character in all four.
void FillContextualBlocks(TCodePageVorel& record) {
  record.blockCount = TCodePageVorel::kBlocks;
  for (int byte = 128; byte < 256; ++byte) {
    char16_t base = record.unicode[byte - 128];
    int32_t letter = ArabicBaseIndex(base);
    const ArabicForms* forms = letter < 0 ? nullptr : &kArabicForms[letter];
    record.unicode[byte] = forms ? forms->isolated : base;
    record.unicode[byte + 128] = forms ? forms->initial : base;
    record.unicode[byte + 256] = forms ? forms->medial : base;
    record.unicode[byte + 384] = forms ? forms->final : base;
  }
}

}  // namespace

Result<TCodePageVorel> BuildCodePageRecord(uint32_t codePage) {
  TCodePageVorel record{};
  ce::CPINFO info;
  if (ce::GetCPInfo(codePage, &info) == ce::kFalse) {
    return Failure{"code page " + std::to_string(codePage) + " is unknown to the system converter"};
  }
  if (info.MaxCharSize != 1) {
    return Failure{"code page " + std::to_string(codePage) + " is not a single-byte code page"};
  }
  char16_t characters[256];
  for (int byte = 0; byte < 256; ++byte) {
    char input = static_cast<char>(byte);
    if (ce::MultiByteToWideChar(codePage, 0, &input, 1, &characters[byte], 1) != 1) {
      return Failure{"code page " + std::to_string(codePage) + " could not be read"};
    }
  }
  record.codePage = codePage;
  record.blockCount = 1;
  bool arabic = false;
  for (int byte = 128; byte < 256; ++byte) {
    record.unicode[byte - 128] = characters[byte];
    arabic |= ArabicBaseIndex(characters[byte]) >= 0;
  }
  if (arabic) FillContextualBlocks(record);
  FillCaseMaps(codePage, characters, record);
  FillPlainMaps(characters, record);
  return record;
}
