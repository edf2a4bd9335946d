// The table methods read only the blocks a record declares in use; the registry hands out no
// record whose blockCount is not 1 or 5.
#include "codepage/table_conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "codepage/arabic_shaping.h"
#include "codepage/byte_of_unit.h"
#include "codepage/measured_length.h"
#include "runtime/byte_table.h"

namespace {

char16_t BaseCharacter(const TCodePageVorel& record, uint8_t byte) {
  return byte < 128 ? char16_t{byte} : record.unicode[byte - 128];
}

// The character of every byte of a single-block record: ASCII below 128, the block above.
void FillCharacterTable(const TCodePageVorel& record, ByteCharacters& characterOf) {
  static constexpr auto kAscii = [] {
    std::array<char16_t, 128> ascii{};
    for (size_t unit = 0; unit < ascii.size(); ++unit) ascii[unit] = static_cast<char16_t>(unit);
    return ascii;
  }();
  std::copy(kAscii.begin(), kAscii.end(), characterOf.begin());
  std::copy_n(record.unicode, TCodePageVorel::kBlockSize, characterOf.begin() + 128);
}

// The bytes of `sizeof...(k)` units, read at once: the stores may alias the source, which would
// otherwise be read again after each of them.
template <class ByteOf, size_t... k>
void EncodeUnits(const ByteOf& byteOf, const char16_t* source, char* destination,
                 std::index_sequence<k...>) {
  std::array<char16_t, sizeof...(k)> units;
  std::memcpy(units.data(), source, sizeof units);
  ((destination[k] = static_cast<char>(byteOf(units[k]))), ...);
}

// Copies the ASCII units the text starts with; returns how many.
int32_t AsciiPrefix(const char16_t* source, int32_t length, char* destination) {
  int32_t i = 0;
  while (i < length && source[i] < 128) {
    destination[i] = static_cast<char>(source[i]);
    ++i;
  }
  return i;
}

// Looks up every unit from `from` on through `byteOf`.
template <class ByteOf>
void EncodeRestThrough(const ByteOf& byteOf, const char16_t* source, int32_t from, int32_t length,
                       char* destination) {
  int32_t i = from;
  for (; i + 8 <= length; i += 8) {
    EncodeUnits(byteOf, source + i, destination + i, std::make_index_sequence<8>());
  }
  for (; i < length; ++i) destination[i] = static_cast<char>(byteOf(source[i]));
}

// Every unit from `from` on, from the pages alone where they hold the whole record.
void EncodeRest(const ByteOfUnit& byteOf, const char16_t* source, int32_t from, int32_t length,
                char* destination) {
  if (byteOf.AllPaged()) {
    auto paged = [&byteOf](char16_t unit) { return byteOf.Paged(unit); };
    EncodeRestThrough(paged, source, from, length, destination);
  } else {
    EncodeRestThrough(byteOf, source, from, length, destination);
  }
}

}  // namespace

uint8_t TableCharToByte(const TCodePageVorel& record, char16_t unit) {
  if (unit < 128) return static_cast<uint8_t>(unit);
  for (int32_t index = record.BlocksInUse() * TCodePageVorel::kBlockSize - 1; index >= 0; --index) {
    if (record.unicode[index] == unit) return static_cast<uint8_t>((index & 127) + 128);
  }
  return '?';
}

namespace {

// Both encoders: `byteOf()` gives the lookup, asked for only past the ASCII prefix, so that a
// record's lookup is not built for ASCII text, which many short texts are.
template <class Lookup>
int32_t EncodeThrough(Lookup byteOf, const char16_t* source, int32_t length, char* destination,
                      int32_t capacity) {
  length = MeasuredLength(source, length);
  if (destination == nullptr || capacity == 0) return length + 1;
  if (length > capacity) return 0;
  int32_t ascii = AsciiPrefix(source, length, destination);
  if (ascii < length) EncodeRest(byteOf(), source, ascii, length, destination);
  destination[length] = '\0';
  return length;
}

}  // namespace

int32_t TableWideToByte(const TCodePageVorel& record, const char16_t* source, int32_t length,
                        char* destination, int32_t capacity) {
  return EncodeThrough([&record] { return ByteOfUnit(record); }, source, length, destination,
                       capacity);
}

int32_t TableWideToByte(const ByteOfUnit& byteOf, const char16_t* source, int32_t length,
                        char* destination, int32_t capacity) {
  return EncodeThrough([&byteOf]() -> const ByteOfUnit& { return byteOf; }, source, length,
                       destination, capacity);
}

int32_t TableByteToWide(const TCodePageVorel& record, const char* source, int32_t length,
                        char16_t* destination, int32_t capacity) {
  length = MeasuredLength(source, length);
  if (destination == nullptr || capacity == 0) return length + 1;
  if (length > capacity) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(source);
  if (record.blockCount != TCodePageVorel::kBlocks) {
    // Without contextual forms every byte has one character: one lookup in a full table.
    ByteCharacters characterOf;
    FillCharacterTable(record, characterOf);
    DecodeThroughByteTable(characterOf, bytes, static_cast<size_t>(length), destination);
    destination[length] = u'\0';
    return length + 1;
  }
  for (int32_t i = 0; i < length; ++i) {
    uint8_t byte = bytes[i];
    char16_t base = BaseCharacter(record, byte);
    if (base < 0x0621 || base > 0x064A) {
      destination[i] = base;
      continue;
    }
    bool joinableAfter = i + 1 < length && ArabicCanBeJoined(BaseCharacter(record, bytes[i + 1]));
    bool joinedBefore = i > 0 && ArabicJoinsFollowing(BaseCharacter(record, bytes[i - 1]));
    int32_t form = joinedBefore ? (joinableAfter ? 256 : 384) : (joinableAfter ? 128 : 0);
    destination[i] = record.unicode[byte + form];
  }
  destination[length] = u'\0';
  return length + 1;
}
