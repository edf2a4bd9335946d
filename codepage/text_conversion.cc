// The method chains of the two converters and the system and last-resort methods. The last
// resort is kept for code pages the system does not know: where the system refused for lack of
// room, a byte copy would only hand back wrongly converted text.
#include "codepage/text_conversion.h"

#include <algorithm>
#include <cstring>

#include "codepage/arabic_shaping.h"
#include "codepage/byte_of_unit.h"
#include "codepage/measured_length.h"
#include "codepage/table_conversion.h"
#include "codepage/utf8_codec.h"
#include "platform/ce/code_page_conversion.h"
#include "strings/dstring.h"

namespace {

bool IsSizeQuery(const void* destination, int32_t capacity) {
  return destination == nullptr || capacity == 0;
}

// Decides whether a result of 0 may still go on to the last resort. For a page the system knows,
// the 0 stands and the caller sees the failure.
bool SystemKnows(uint32_t codePage) {
  return ce::IsValidCodePage(codePage) != ce::kFalse;
}

}  // namespace

int32_t WideToMultiByte(const TCodePageTable* registry, uint32_t codePage, const char16_t* source,
                        int32_t length, char* destination, int32_t capacity) {
  // Answered before the chain because 0 means "cannot convert" there: the table method would count
  // an empty text as 0 and so pass it on to the next method.
  if (length == 0 && destination != nullptr) {
    destination[0] = '\0';
    return 1;
  }
  int32_t result = 0;
  if (const TCodePageVorel* record = FindCodePageRecord(registry, codePage)) {
    // The lookup can be null, as for a record changed in place since it was loaded. The record
    // overload then builds one for this call, if the text goes past ASCII.
    const ByteOfUnit* byteOf = registry->ReverseLookup(*record);
    result = byteOf != nullptr ? TableWideToByte(*byteOf, source, length, destination, capacity)
                               : TableWideToByte(*record, source, length, destination, capacity);
  }
  if (result == 0 && codePage == kCodePageUtf8) {
    result = Utf8Encode(source, length, destination, capacity);
  }
  if (result == 0) result = SystemWideToByte(codePage, source, length, destination, capacity);
  // Three Cyrillic letters for 1251 with a capacity of 2 end here with 0: the system refused, but
  // it knows the page, so nothing is copied.
  if (result == 0 && !SystemKnows(codePage)) {
    result = FallbackWideToByte(source, length, destination, capacity);
  }
  return result;
}

int32_t MultiByteToWide(const TCodePageTable* registry, uint32_t codePage, const char* source,
                        int32_t length, char16_t* destination, int32_t capacity) {
  // Past this point a non-null destination implies a length of at least 1, which the cast to
  // size_t below relies on. A negative length gets through only with a null destination.
  if (destination != nullptr && length <= 0) {
    destination[0] = u'\0';
    return 1;
  }
  int32_t result = 0;
  if (const TCodePageVorel* record = FindCodePageRecord(registry, codePage)) {
    result = TableByteToWide(*record, source, length, destination, capacity);
  }
  if (result == 0 && codePage == kCodePageUtf8) {
    // The units really written, which can be fewer than the result: three letters into room for
    // two give 3 but store 2. Shaping must stop at this count.
    int32_t stored = 0;
    result = Utf8Decode(source, length, destination, capacity, &stored);
    if (!IsSizeQuery(destination, capacity) &&
        Utf8MayHoldArabic(source, static_cast<size_t>(length))) {
      // Normalizing comes first so that a form already in the text is chosen anew from its
      // neighbours: a lone U+FE91 goes back to beh and comes out as U+FE8F.
      NormalizeArabicForms(destination, stored);
      ShapeArabic(destination, stored);
    }
  }
  if (result == 0) result = SystemByteToWide(codePage, source, length, destination, capacity);
  if (result == 0 && !SystemKnows(codePage)) {
    result = FallbackByteToWide(source, length, destination, capacity);
  }
  return result;
}

int32_t WideCharToByte(const TCodePageTable* registry, char16_t character, uint32_t codePage) {
  // ASCII skips the search, since a record maps those units to themselves. With no record the
  // result need not fit a byte: U+263A comes back as 0x263A.
  const TCodePageVorel* record = character < 128 ? nullptr : FindCodePageRecord(registry, codePage);
  return record == nullptr ? character : TableCharToByte(*record, character);
}

int32_t WideCharToByte(char16_t character, int32_t codePage) {
  if (codePage < 1) codePage = g_defaultCodePage;
  return WideCharToByte(g_codePages, character, static_cast<uint32_t>(codePage));
}

int32_t SystemWideToByte(uint32_t codePage, const char16_t* source, int32_t length,
                         char* destination, int32_t capacity) {
  bool query = IsSizeQuery(destination, capacity);
  int32_t result =
      ce::WideCharToMultiByte(codePage, 0, source, length, query ? nullptr : destination,
                              query ? 0 : capacity, nullptr, nullptr);
  // With an explicit length the system writes no NUL. The result can equal the capacity, so this
  // may write destination[capacity], the extra unit callers must provide. A failed call gives 0
  // and leaves an empty text.
  if (!query) destination[result] = '\0';
  return result;
}

int32_t SystemByteToWide(uint32_t codePage, const char* source, int32_t length,
                         char16_t* destination, int32_t capacity) {
  bool query = IsSizeQuery(destination, capacity);
  int32_t result = ce::MultiByteToWideChar(codePage, 0, source, length,
                                           query ? nullptr : destination, query ? 0 : capacity);
  // As in SystemWideToByte, the NUL may land at destination[capacity], and a failure empties the
  // text.
  if (!query) destination[result] = u'\0';
  return result;
}

int32_t FallbackWideToByte(const char16_t* source, int32_t length, char* destination,
                           int32_t capacity) {
  length = MeasuredLength(source, length);
  if (IsSizeQuery(destination, capacity)) return length + 1;
  // A length equal to the capacity still fits, because the capacity does not count the NUL.
  if (length > capacity) return 0;
  for (int32_t i = 0; i < length; ++i) {
    destination[i] = source[i] > 0xFF ? '?' : static_cast<char>(source[i]);
  }
  destination[length] = '\0';
  return length + 1;
}

int32_t FallbackByteToWide(const char* source, int32_t length, char16_t* destination,
                           int32_t capacity) {
  length = MeasuredLength(source, length);
  if (IsSizeQuery(destination, capacity)) return length + 1;
  if (length > capacity) return 0;
  // The cast keeps bytes from 0x80 up positive: where char is signed, 0xE9 would otherwise become
  // U+FFE9 instead of U+00E9.
  for (int32_t i = 0; i < length; ++i) destination[i] = static_cast<uint8_t>(source[i]);
  destination[length] = u'\0';
  return length + 1;
}
