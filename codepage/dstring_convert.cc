// DString re-encoding between code pages, through UTF-16 and the library's converters, UTF-16
// text into a string's code page (the members that take UTF-16 included), and the UTF-8 guess
// from a text's bytes. The work buffer is sized from the text (a byte never gives more than one
// UTF-16 unit) and the conversion's own output is used, so no character is lost to a size query.
#include "codepage/dstring_convert.h"

#include <algorithm>
#include <vector>

#include "codepage/code_page_table.h"
#include "codepage/measured_length.h"
#include "codepage/text_conversion.h"
#include "runtime/unicode_units.h"
#include "strings/dstring.h"
#include "strings/dstring_basics.h"

namespace {

int32_t TagValue(int32_t codePage) {
  return codePage < 0 || codePage == 2 ? g_defaultCodePage : codePage;
}

// The converters read 0 as 1252; 1 means the same here.
uint32_t ConverterCodePage(int32_t codePage) {
  return codePage == 0 || codePage == 1 ? kCodePageWestern : static_cast<uint32_t>(codePage);
}

}  // namespace

void DString::ConvertTo(int32_t to) {
  to = TagValue(to);
  int32_t current = CodePage();
  if (current == to) return;
  uint32_t from = ConverterCodePage(current);
  uint32_t target = ConverterCodePage(to);
  int32_t length = Length();
  if (length > 0) {
    std::vector<char16_t> wide(static_cast<size_t>(length) + 1, u'\0');
    int32_t result = MultiByteToWide(g_codePages, from, Text(), length, wide.data(), length);
    auto units = std::min(result, length);
    while (units > 0 && wide[static_cast<size_t>(units) - 1] == u'\0') --units;
    int32_t size =
        units == 0 ? 0 : WideToMultiByte(g_codePages, target, wide.data(), units, nullptr, 0);
    if (units == 0 || size <= 0 || size > INT32_MAX - 10) return;
    WideToMultiByte(g_codePages, target, wide.data(), units, GetBuffer(size + 10), size + 10);
  }
  SetCodePage(static_cast<int32_t>(target));
}

void DString::ConvertCodePage(int32_t from, int32_t to) {
  from = TagValue(from);
  to = TagValue(to);
  SetCodePage(from);
  if (from != to) ConvertTo(to);
}

bool DString::DetectUtf8() {
  const char* text = Text();
  int32_t length = Length();
  for (int32_t i = 0; i < length; ++i) {
    auto lead = static_cast<unsigned char>(text[i]);
    int32_t continuations = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (continuations == 0 || i + continuations >= length) continue;
    if (std::all_of(text + i + 1, text + i + 1 + continuations,
                    [](char byte) { return IsContinuation(byte); })) {
      SetCodePage(static_cast<int32_t>(kCodePageUtf8));
      return true;
    }
  }
  return false;
}

void AssignUtf16(DString& text, const char16_t* wide, int32_t length) {
  if (wide != nullptr) length = MeasuredLength(wide, length);
  if (wide == nullptr || length == 0) {
    text.Empty();
    return;
  }
  auto codePage = static_cast<uint32_t>(text.CodePage());
  int32_t size = WideToMultiByte(g_codePages, codePage, wide, length, nullptr, 0);
  if (size <= 0 || size == INT32_MAX) {
    text.AssignText("utf16 error!");
    return;
  }
  WideToMultiByte(g_codePages, codePage, wide, length, text.GetBuffer(size + 1), size + 1);
}

DString::DString(const char16_t* text) {
  if (text != nullptr) AssignUtf16(*this, text, -1);
}

void DString::AssignWide(const char16_t* text) {
  if (text == nullptr) {
    Empty();
    return;
  }
  SetEmpty(*this);
  AssignUtf16(*this, text, -1);
}

void DString::AppendWide(const char16_t* text) {
  if (text == nullptr) return;
  // Converted into this string's code page, so the appended bytes are in the same encoding.
  DString converted;
  converted.SetCodePage(CodePage());
  AssignUtf16(converted, text, -1);
  Append(converted);
}

int32_t DString::CompareNoCaseWide(const char16_t* text) const {
  DString converted;
  converted.SetCodePage(CodePage());
  AssignUtf16(converted, text, -1);
  return CompareNoCase(converted.Text());
}
