// Outward forms of a DString: percent escapes for URLs and for separator-delimited fields, the
// hexadecimal copy, the text between body tags, and length-prefixed file records. Each rewrite
// builds the new text apart and stores it back, so the string keeps its block and tag; a record
// is read apart too, so a failed read leaves the string as it was.
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/byte_order.h"
#include "runtime/hex.h"
#include "strings/dstring.h"

namespace {

constexpr int32_t kMaxRecordText = 0xFFFF;

void AppendEscape(std::string& out, unsigned char byte) {
  out += '%';
  out += HexText(&byte, 1);
}

template <typename Keep>
std::string PercentEncoded(std::string_view text, Keep keep) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (keep(byte)) {
      out += c;
    } else {
      AppendEscape(out, byte);
    }
  }
  return out;
}

// The low byte of the digits read as the library reads hexadecimal text (unchecked); a 0 byte
// would end the text, so it gives nothing.
void AppendHexByte(std::string& out, std::string_view digits) {
  auto byte =
      static_cast<char>(HexToInt(digits.data(), static_cast<int32_t>(digits.size())) & 0xFF);
  if (byte != '\0') out += byte;
}

}  // namespace

void DString::UrlEncode() {
  bool keepHigh = CodePage() == 65001;
  AssignText(PercentEncoded(Text(), [keepHigh](unsigned char b) {
               return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                      b == '.' || (keepHigh && b >= 0x80);
             }).c_str());
}

void DString::EscapeSeparators() {
  AssignText(PercentEncoded(Text(), [](unsigned char b) {
               return b != ',' && b != '\r' && b != '\n' && b != '%';
             }).c_str());
}

void DString::UrlDecode() {
  std::string_view text(Text());
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      std::string_view digits = text.substr(i + 1, 2);
      if (!digits.empty()) AppendHexByte(out, digits);
      i += digits.size();
    } else {
      out += text[i];
    }
  }
  AssignText(out.c_str());
}

void DString::PercentDecode() {
  std::string_view text(Text());
  if (text.find('%') == std::string_view::npos) return;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
    } else if (i + 2 < text.size()) {
      AppendHexByte(out, text.substr(i + 1, 2));
      i += 2;
    }
  }
  AssignText(out.c_str());
}

DString DString::ToHexCopy(int32_t n) const {
  DString copy(Text());
  copy.ToHex(n < 0 ? copy.Length() : n);
  return copy;
}

bool DString::ExtractBody() {
  static constexpr std::string_view kOpen = "<BODY>";
  int32_t p = Find(kOpen.data());
  if (p < 0) return false;
  std::string_view rest(data_ + p + kOpen.size());
  size_t q = rest.find("</BODY>");
  if (q == std::string_view::npos) return false;
  AssignText(std::string(rest.substr(0, q)).c_str());
  TrimLineBreaks();
  return true;
}

int DString::WriteRecord(std::FILE* file) const {
  int32_t length = Length();
  // A longer text cannot be framed: its length would wrap and misplace every later record.
  if (length > kMaxRecordText) return EOF;
  unsigned char header[2];
  StoreLe16(header, static_cast<uint16_t>(length));
  bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  if (length > 0) {
    written =
        std::fwrite(data_, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length) &&
        written;
  }
  int last = std::fputc('\n', file);
  return written ? last : EOF;
}

bool DString::ReadRecord(std::FILE* file, int32_t maxLength) {
  unsigned char header[2];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  uint16_t length = LoadLe16(header);
  if (length > maxLength) return false;
  // The text and its LF; the length, not the first LF, says where the text ends.
  std::string record(static_cast<size_t>(length) + 1, '\0');
  if (std::fread(record.data(), 1, record.size(), file) != record.size()) return false;
  if (record.back() != '\n') return false;
  Reserve(length + 3, true);
  std::memcpy(data_, record.data(), length);
  data_[length] = '\0';
  return true;
}
