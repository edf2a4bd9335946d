// The system converter over iconv. Single-byte code pages are read from iconv once, byte by
// byte, into a pair of tables (256 units one way, 65,536 bytes the other) and converted from
// those; other code pages go through iconv a run of text per call, and iconv stops at every
// character it cannot convert so that character alone is replaced and the conversion resumes
// after it. iconv is reached through the table of host calls.
#include "platform/ce/code_page_conversion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ce/host_code_pages.h"
#include "platform/ce/last_error.h"
#include "platform/device/device.h"
#include "platform/host/host_calls.h"
#include "runtime/byte_order.h"
#include "runtime/byte_table.h"
#include "runtime/unicode_units.h"

namespace ce {
namespace {

constexpr WCHAR kReplacement = 0xFFFD;
constexpr char kUtf8Replacement[] = "\xEF\xBF\xBD";

struct SingleByteTables {
  ByteCharacters toUnicode;                // U+FFFD for a byte the code page leaves undefined
  std::array<uint8_t, 65536> fromUnicode;  // 0 for a unit without a byte (except U+0000)
};

// One iconv descriptor for the length of a conversion.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(Host().iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) Host().iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts as iconv does; all null flushes or resets the shift state.
  size_t Convert(char** in, size_t* inLeft, char** out, size_t* outLeft) {
    return Host().iconv(cd_, in, inLeft, out, outLeft);
  }

 private:
  iconv_t cd_;
};

// The character of one byte, or U+FFFD when iconv does not define it (or gives more than one
// BMP unit for it). The flush matters for converters that hold a character back.
WCHAR DecodeOneByte(const HostCodePage& page, uint8_t byte) {
  Iconv converter("UTF-16LE", page.iconvName);
  if (!converter.ok()) return kReplacement;
  char input = static_cast<char>(byte);
  char* in = &input;
  size_t inLeft = 1;
  char output[8];
  char* out = output;
  size_t outLeft = sizeof output;
  if (converter.Convert(&in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
    return kReplacement;
  }
  converter.Convert(nullptr, nullptr, &out, &outLeft);
  if (out - output != 2) return kReplacement;
  return LoadLe16(output);
}

bool IsWindowsAnsi(UINT number) {
  return number == 874 || (number >= 1250 && number <= 1258);
}

std::unique_ptr<SingleByteTables> BuildTables(const HostCodePage& page) {
  auto tables = std::make_unique<SingleByteTables>();
  tables->fromUnicode.fill(0);
  for (int byte = 0; byte < 256; ++byte) {
    WCHAR unit = DecodeOneByte(page, static_cast<uint8_t>(byte));
    // Windows gives the bytes 0x80..0x9F that its ANSI code pages leave undefined (in 1252:
    // 0x81, 0x8D, 0x8F, 0x90, 0x9D) the C1 controls of the same value.
    if (unit == kReplacement && IsWindowsAnsi(page.number) && byte >= 0x80 && byte <= 0x9F) {
      unit = static_cast<WCHAR>(byte);
    }
    tables->toUnicode[static_cast<size_t>(byte)] = unit;
    if (unit != kReplacement && (unit == 0 || tables->fromUnicode[unit] == 0)) {
      tables->fromUnicode[unit] = static_cast<uint8_t>(byte);
    }
  }
  if (page.number == 1256) {
    for (uint32_t unit = 0xFB00; unit <= 0xFEFF; ++unit) {
      WCHAR base = ArabicPresentationBase(static_cast<WCHAR>(unit));
      if (base != 0 && tables->fromUnicode[unit] == 0) {
        tables->fromUnicode[unit] = tables->fromUnicode[base];
      }
    }
  }
  return tables;
}

// A code page's tables of one kind, built on first use. Once built they are one atomic load away:
// every conversion asks for them. Never destroyed, as conversions may come from exit-time
// teardown.
template <class Tables>
const Tables& BuiltTables(const HostCodePage& page,
                          std::unique_ptr<Tables> (*build)(const HostCodePage&)) {
  static std::array<std::atomic<const Tables*>, kHostCodePageCount> built{};
  static std::mutex building;
  std::atomic<const Tables*>& tables = built[static_cast<size_t>(HostCodePageIndex(page))];
  if (const Tables* ready = tables.load(std::memory_order_acquire)) return *ready;
  std::lock_guard<std::mutex> lock(building);
  if (tables.load(std::memory_order_relaxed) == nullptr) {
    tables.store(build(page).release(), std::memory_order_release);
  }
  return *tables.load(std::memory_order_relaxed);
}

const SingleByteTables& TablesOf(const HostCodePage& page) {
  return BuiltTables(page, BuildTables);
}

// The bytes of every BMP character (surrogates aside) in a multi-byte code page, each read from
// iconv on its own, so that encoding from the table gives exactly what iconv gives character by
// character. A length of 0 marks a character the code page cannot hold.
struct BmpEncodingTable {
  std::array<uint32_t, 65536> bytes;  // the first byte lowest
  std::array<uint8_t, 65536> lengths;
};

std::unique_ptr<BmpEncodingTable> BuildBmpEncodingTable(const HostCodePage& page) {
  auto table = std::make_unique<BmpEncodingTable>();
  table->lengths.fill(0);
  Iconv converter(page.iconvName, "UTF-32LE");
  if (!converter.ok()) return table;
  for (uint32_t unit = 0; unit < 65536; ++unit) {
    if (IsSurrogate(static_cast<WCHAR>(unit))) continue;
    char input[4];
    StoreLe32(input, unit);
    char* in = input;
    size_t inLeft = sizeof input;
    char output[16];
    char* out = output;
    size_t outLeft = sizeof output;
    bool converted = converter.Convert(&in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
    converter.Convert(nullptr, nullptr, &out, &outLeft);
    auto length = static_cast<size_t>(out - output);
    if (converted && length > 0 && length <= 4) {
      uint32_t packed = 0;
      for (size_t k = 0; k < length; ++k) {
        packed |= static_cast<uint32_t>(static_cast<uint8_t>(output[k])) << (8 * k);
      }
      table->bytes[unit] = packed;
      table->lengths[unit] = static_cast<uint8_t>(length);
    }
    converter.Convert(nullptr, nullptr, nullptr, nullptr);
  }
  return table;
}

bool IsRefusedUnicodeForm(UINT codePage) {
  return codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
}

// What both directions of conversion do first: journal the call, then check, in this order, an
// injected failure, the flags, the code page and the buffers. The code page's entry, or null with
// the last error set.
const HostCodePage* BeginConversion(std::string_view name, UINT codePage, DWORD flags,
                                    DWORD allowedFlags, const void* source, int32_t length,
                                    const void* destination, int32_t destinationSize) {
  if (sim::BeginCall(name, {codePage, length, destinationSize})) {
    SetLastError(kErrorGenFailure);
    return nullptr;
  }
  if ((flags & ~allowedFlags) != 0) {
    SetLastError(kErrorInvalidFlags);
    return nullptr;
  }
  const HostCodePage* page = IsRefusedUnicodeForm(codePage) ? nullptr : FindHostCodePage(codePage);
  bool validBuffers = source != nullptr && length != 0 && length >= -1 && destinationSize >= 0 &&
                      (destinationSize == 0 || destination != nullptr);
  if (page == nullptr || !validBuffers) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  return page;
}

// Copies the converted text out under the size rules shared by both directions.
template <class Unit>
int32_t Deliver(const std::basic_string<Unit>& converted, Unit* destination,
                int32_t destinationSize) {
  auto size = static_cast<int32_t>(converted.size());
  if (destinationSize == 0) return size;
  if (size > destinationSize) {
    SetLastError(kErrorInsufficientBuffer);
    return 0;
  }
  std::memcpy(destination, converted.data(), converted.size() * sizeof(Unit));
  return size;
}

// Single-byte text converts one unit per byte, straight into the caller's buffer.
int32_t DecodeSingleByte(const HostCodePage& page, const uint8_t* source, int32_t length,
                         WCHAR* destination, int32_t destinationSize) {
  if (destinationSize == 0) return length;
  if (length > destinationSize) {
    SetLastError(kErrorInsufficientBuffer);
    return 0;
  }
  const SingleByteTables& tables = TablesOf(page);
  DecodeThroughByteTable(tables.toUnicode, source, static_cast<size_t>(length), destination);
  return length;
}

// Sets `invalid` at the first undefined or incomplete sequence, where `stopAtInvalid` ends the
// conversion.
std::u16string DecodeThroughIconv(const HostCodePage& page, const char* source, int32_t length,
                                  bool stopAtInvalid, bool& invalid) {
  std::u16string text;
  Iconv converter("UTF-16LE", page.iconvName);
  if (!converter.ok()) {
    invalid = true;
    return std::u16string(static_cast<size_t>(length), kReplacement);
  }
  char* in = const_cast<char*>(source);
  size_t inLeft = static_cast<size_t>(length);
  char chunk[1024];
  while (inLeft > 0) {
    char* out = chunk;
    size_t outLeft = sizeof chunk;
    size_t result = converter.Convert(&in, &inLeft, &out, &outLeft);
    int error = errno;
    for (char* unit = chunk; unit < out; unit += 2) text += static_cast<WCHAR>(LoadLe16(unit));
    if (result == static_cast<size_t>(-1) && error != E2BIG) {
      // An undefined or incomplete sequence: its first byte is one U+FFFD, and the conversion
      // starts afresh after it.
      invalid = true;
      if (stopAtInvalid) break;
      text += kReplacement;
      ++in;
      --inLeft;
      converter.Convert(nullptr, nullptr, nullptr, nullptr);
    }
  }
  return text;
}

// One character of the source: a code point, or a lone surrogate (which no code page holds).
struct Character {
  char32_t codePoint;
  bool loneSurrogate;
  int32_t units;
};

Character NextCharacter(const WCHAR* source, int32_t i, int32_t length) {
  WCHAR unit = source[i];
  if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(source[i + 1])) {
    return {0x10000 + (static_cast<char32_t>(unit - 0xD800) << 10) +
                static_cast<char32_t>(source[i + 1] - 0xDC00),
            false, 2};
  }
  bool lone = IsHighSurrogate(unit) || IsLowSurrogate(unit);
  return {unit, lone, 1};
}

// One byte per character (a surrogate pair is one character, and no single-byte code page holds
// it); writes when `out` is not null. Returns the bytes.
int32_t EncodeSingleByte(const SingleByteTables& tables, const WCHAR* source, int32_t length,
                         char* out, char replacement, bool& usedDefault) {
  int32_t count = 0;
  for (int32_t i = 0; i < length; ++count) {
    WCHAR unit = source[i];
    uint8_t byte = tables.fromUnicode[unit];
    if (byte != 0 || unit == 0) {
      ++i;
      if (out != nullptr) out[count] = static_cast<char>(byte);
      continue;
    }
    i += NextCharacter(source, i, length).units;
    usedDefault = true;
    if (out != nullptr) out[count] = replacement;
  }
  return count;
}

int32_t DeliverSingleByte(const HostCodePage& page, const WCHAR* source, int32_t length,
                          char* destination, int32_t destinationSize, char replacement,
                          bool& usedDefault) {
  const SingleByteTables& tables = TablesOf(page);
  // A text never takes more bytes than units; only a short buffer needs a count first.
  if (destinationSize == 0 || destinationSize < length) {
    int32_t needed = EncodeSingleByte(tables, source, length, nullptr, replacement, usedDefault);
    if (destinationSize == 0) return needed;
    if (needed > destinationSize) {
      SetLastError(kErrorInsufficientBuffer);
      return 0;
    }
  }
  return EncodeSingleByte(tables, source, length, destination, replacement, usedDefault);
}

// Characters handed to iconv in one call: enough to make the call's cost vanish, few enough to
// stay in the first-level cache.
constexpr size_t kEncodeRun = 2048;

// Converts `count` UTF-32LE characters through iconv onto `bytes`; a character the code page
// cannot hold becomes `replacement`, and the conversion goes on after it, as if each character
// had been converted on its own.
void EncodeRunThroughIconv(Iconv& converter, char* run, size_t count,
                           const std::string& replacement, std::string& bytes, bool& usedDefault) {
  char* in = run;
  size_t inLeft = count * 4;
  while (inLeft > 0) {
    // Room for four bytes a character, the most any code page here gives one.
    size_t start = bytes.size();
    bytes.resize(start + inLeft + 16);
    char* out = bytes.data() + start;
    size_t outLeft = inLeft + 16;
    size_t converted = converter.Convert(&in, &inLeft, &out, &outLeft);
    int error = errno;
    bytes.resize(static_cast<size_t>(out - bytes.data()));
    if (converted == static_cast<size_t>(-1) && error != E2BIG) {
      usedDefault = true;
      bytes += replacement;
      in += 4;
      inLeft -= 4;
      converter.Convert(nullptr, nullptr, nullptr, nullptr);
    }
  }
}

// Runs of characters go through iconv a run per call; a lone surrogate ends a run and becomes
// the replacement itself, as no code page holds it.
void EncodeThroughIconv(Iconv& converter, const WCHAR* source, int32_t length,
                        const std::string& replacement, std::string& bytes, bool& usedDefault) {
  std::array<char, kEncodeRun * 4> run;
  for (int32_t i = 0; i < length;) {
    size_t count = 0;
    bool lone = false;
    while (i < length && count < kEncodeRun) {
      Character character = NextCharacter(source, i, length);
      i += character.units;
      if (character.loneSurrogate) {
        lone = true;
        break;
      }
      StoreLe32(run.data() + count * 4, static_cast<uint32_t>(character.codePoint));
      ++count;
    }
    if (converter.ok()) {
      EncodeRunThroughIconv(converter, run.data(), count, replacement, bytes, usedDefault);
    } else {
      usedDefault = usedDefault || count > 0;
      for (size_t k = 0; k < count; ++k) bytes += replacement;
    }
    if (lone) {
      usedDefault = true;
      bytes += replacement;
    }
  }
}

// Characters of the BMP come from the code page's table; each stretch of surrogates (pairs for
// the other planes, and lone ones) goes through iconv.
std::string EncodeMultiByte(const HostCodePage& page, const WCHAR* source, int32_t length,
                            const std::string& replacement, bool& usedDefault) {
  const BmpEncodingTable& table = BuiltTables(page, BuildBmpEncodingTable);
  // Room for four bytes for each unit still to come (a BMP character and the replacement take at
  // most four) is kept after the bytes written.
  std::string bytes(static_cast<size_t>(length) * 4, '\0');
  size_t written = 0;
  std::unique_ptr<Iconv> converter;  // opened only for text beyond the BMP
  for (int32_t i = 0; i < length;) {
    WCHAR unit = source[i];
    if (!IsSurrogate(unit)) {
      uint8_t count = table.lengths[unit];
      if (count == 0) {
        std::memcpy(bytes.data() + written, replacement.data(), replacement.size());
        written += replacement.size();
        usedDefault = true;
      } else {
        StoreLe32(bytes.data() + written, table.bytes[unit]);
        written += count;
      }
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < length && IsSurrogate(source[end])) ++end;
    if (converter == nullptr) converter = std::make_unique<Iconv>(page.iconvName, "UTF-32LE");
    bytes.resize(written);
    EncodeThroughIconv(*converter, source + i, end - i, replacement, bytes, usedDefault);
    written = bytes.size();
    bytes.resize(written + static_cast<size_t>(length - end) * 4);
    i = end;
  }
  bytes.resize(written);
  if (converter != nullptr && converter->ok()) {
    char output[16];
    char* out = output;
    size_t outLeft = sizeof output;
    converter->Convert(nullptr, nullptr, &out, &outLeft);
    bytes.append(output, static_cast<size_t>(out - output));
  }
  return bytes;
}

}  // namespace

int32_t WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* source, int32_t length,
                            char* destination, int32_t destinationSize, const char* defaultChar,
                            BOOL* usedDefaultChar) {
  const HostCodePage* page = BeginConversion("WideCharToMultiByte", codePage, flags, 0, source,
                                             length, destination, destinationSize);
  if (page == nullptr) return 0;
  bool utf8 = page->number == CP_UTF8;
  if (utf8 && (defaultChar != nullptr || usedDefaultChar != nullptr)) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  if (length < 0) length = static_cast<int32_t>(std::char_traits<WCHAR>::length(source)) + 1;
  bool usedDefault = false;
  char replacement = defaultChar != nullptr ? *defaultChar : '?';
  int32_t result = 0;
  if (page->singleByte) {
    result = DeliverSingleByte(*page, source, length, destination, destinationSize, replacement,
                               usedDefault);
  } else {
    std::string bytes = EncodeMultiByte(
        *page, source, length, utf8 ? std::string(kUtf8Replacement) : std::string(1, replacement),
        usedDefault);
    result = Deliver(bytes, destination, destinationSize);
  }
  if (usedDefaultChar != nullptr) *usedDefaultChar = usedDefault ? kTrue : kFalse;
  return result;
}

int32_t MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int32_t length,
                            WCHAR* destination, int32_t destinationSize) {
  const HostCodePage* page =
      BeginConversion("MultiByteToWideChar", codePage, flags, MB_ERR_INVALID_CHARS, source, length,
                      destination, destinationSize);
  if (page == nullptr) return 0;
  if (length < 0) length = static_cast<int32_t>(std::strlen(source)) + 1;
  bool stopAtInvalid = (flags & MB_ERR_INVALID_CHARS) != 0;
  bool invalid = false;
  if (page->singleByte) {
    if (stopAtInvalid) {
      const SingleByteTables& tables = TablesOf(*page);
      invalid = std::any_of(source, source + length, [&tables](char byte) {
        return tables.toUnicode[static_cast<uint8_t>(byte)] == kReplacement;
      });
    }
    if (!invalid) {
      return DecodeSingleByte(*page, reinterpret_cast<const uint8_t*>(source), length, destination,
                              destinationSize);
    }
  } else {
    std::u16string text = DecodeThroughIconv(*page, source, length, stopAtInvalid, invalid);
    if (!(invalid && stopAtInvalid)) return Deliver(text, destination, destinationSize);
  }
  SetLastError(kErrorNoUnicodeTranslation);
  return 0;
}

BOOL IsValidCodePage(UINT codePage) {
  return !IsRefusedUnicodeForm(codePage) && FindHostCodePage(codePage) != nullptr ? kTrue : kFalse;
}

BOOL GetCPInfo(UINT codePage, CPINFO* info) {
  if (IsValidCodePage(codePage) == kFalse || info == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  const HostCodePage& page = *FindHostCodePage(codePage);
  *info = CPINFO{};
  info->MaxCharSize = page.singleByte ? 1 : page.number == CP_UTF8 || page.number == 54936 ? 4 : 2;
  info->DefaultChar[0] = '?';
  return kTrue;
}

}  // namespace ce
