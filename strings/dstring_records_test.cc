// Tests of DString escapes and length-framed records: round trips and refused records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "strings/dstring.h"

namespace {

// The code page is set after the text is in place, because a string built from plain text starts
// with 65001, as the hex copy test below shows.
DString Tagged(const std::string& text, int32_t codePage) {
  DString s(text.c_str());
  s.SetCodePage(codePage);
  return s;
}

// The member pointer lets one table drive every rewrite. The result is copied into a std::string
// before the local DString goes away.
std::string Rewritten(const char* text, int32_t codePage, void (DString::*rewrite)()) {
  DString s = Tagged(text, codePage);
  (s.*rewrite)();
  return s.Text();
}

// Bytes written by `write` into a memory stream.
template <typename Write>
std::string WrittenBytes(Write write) {
  char* buffer = nullptr;
  size_t size = 0;
  // The stream fills in buffer and size on a flush or close, so both are read only after fclose.
  // The block belongs to the caller, hence the free. Building the string from the size keeps the
  // zero bytes of record headers.
  std::FILE* file = open_memstream(&buffer, &size);
  write(file);
  std::fclose(file);
  std::string bytes(buffer, size);
  std::free(buffer);
  return bytes;
}

// A stream reading `bytes`; closed by the caller.
std::FILE* ReadingFrom(std::string& bytes) {
  // The stream reads the string's own storage without a copy, so the string must outlive it and
  // stay unchanged meanwhile.
  return fmemopen(bytes.data(), bytes.size(), "rb");
}

TEST(DStringEscapes, Table) {
  // UrlEncode keeps bytes from 0x80 up only under code page 65001, so "\xE9" gives two different
  // results. UrlDecode accepts a single digit after the percent sign ("a%4" gives byte 4), both
  // decoders drop a lone one at the end, and a decoded zero byte vanishes because it would end the
  // text. Only UrlDecode turns a plus into a space.
  struct Case {
    const char* text;
    int32_t codePage;
    void (DString::*rewrite)();
    const char* want;
  } cases[] = {
      {"a b.c~", 1252, &DString::UrlEncode, "a%20b.c%7E"},
      {"\xE9", 1252, &DString::UrlEncode, "%E9"},
      {"\xE9", 65001, &DString::UrlEncode, "\xE9"},
      {"a+b%41", 65001, &DString::UrlDecode, "a bA"},
      {"100%25", 65001, &DString::UrlDecode, "100%"},
      {"%00x", 65001, &DString::UrlDecode, "x"},
      {"a%4", 65001, &DString::UrlDecode, "a\x04"},
      {"a%", 65001, &DString::UrlDecode, "a"},
      {"%zz", 65001, &DString::UrlDecode, "3"},  // digits are not checked: 0x233 keeps 0x33
      {"a,b\r\n", 65001, &DString::EscapeSeparators, "a%2Cb%0D%0A"},
      {"50%", 65001, &DString::EscapeSeparators, "50%25"},
      {"\xFF,", 1252, &DString::EscapeSeparators, "\xFF%2C"},
      {"a%2Cb", 65001, &DString::PercentDecode, "a,b"},
      {"x%", 65001, &DString::PercentDecode, "x"},
      {"a+b", 65001, &DString::PercentDecode, "a+b"},
      {"%e9%00!", 1252, &DString::PercentDecode, "\xE9!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rewritten(c.text, c.codePage, c.rewrite), c.want) << c.text;
  }
  DString tagged = Tagged("a b", 1252);
  tagged.UrlEncode();
  EXPECT_EQ(tagged.CodePage(), 1252);
}

TEST(DStringEscapes, EveryNonNulByteRoundTrips) {
  std::string all;
  // Byte 0 is left out since it would end the text.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  for (int32_t codePage : {1252, 65001}) {
    SCOPED_TRACE(codePage);
    DString url = Tagged(all, codePage);
    url.UrlEncode();
    std::string encoded = url.Text();
    EXPECT_EQ(encoded.find_first_of(" +,\r\n&=?#/"), std::string::npos);
    url.UrlDecode();
    EXPECT_EQ(url.Text(), all);

    // PercentDecode can undo UrlEncode as well: a space was written as %20 and a plus as %2B, so
    // no bare plus needs special treatment.
    DString viaPercent(encoded.c_str());
    viaPercent.PercentDecode();
    EXPECT_EQ(viaPercent.Text(), all);

    DString fields = Tagged(all, codePage);
    // The percent sign is escaped along with the separators, otherwise a literal "%41" in a field
    // would decode to "A". A plus stays bare here, so UrlDecode would not restore this text.
    fields.EscapeSeparators();
    EXPECT_EQ(std::string(fields.Text()).find_first_of(",\r\n"), std::string::npos);
    fields.PercentDecode();
    EXPECT_EQ(fields.Text(), all);
  }
}

TEST(DStringEscapes, HexCopyAndBody) {
  DString s = Tagged("ab\xE9", 1252);
  // A negative count converts the whole text. The copy is made from the bare text, so it does not
  // inherit code page 1252.
  DString hex = s.ToHexCopy(-1);
  EXPECT_STREQ(hex.Text(), "6162E9");
  EXPECT_EQ(hex.CodePage(), 65001);
  EXPECT_STREQ(s.ToHexCopy(1).Text(), "61");
  EXPECT_STREQ(s.Text(), "ab\xE9");

  DString page = Tagged("head<BODY>\r\nhello\r\n</BODY>tail", 1252);
  EXPECT_TRUE(page.ExtractBody());
  EXPECT_STREQ(page.Text(), "hello");
  EXPECT_EQ(page.CodePage(), 1252);
  // Tags in lowercase, a missing end tag and a missing start tag are each refused, and the text
  // must stay untouched.
  for (const char* text : {"head<body>\r\nhello\r\n</body>tail", "<BODY>open", "x</BODY>"}) {
    DString other(text);
    EXPECT_FALSE(other.ExtractBody()) << text;
    EXPECT_STREQ(other.Text(), text);
  }
  DString empty("<BODY>\r\n</BODY>");
  EXPECT_TRUE(empty.ExtractBody());
  EXPECT_STREQ(empty.Text(), "");
}

TEST(DStringRecords, WriteAndReadBack) {
  std::string bytes = WrittenBytes([](std::FILE* file) {
    EXPECT_EQ(DString("abc").WriteRecord(file), '\n');
    EXPECT_EQ(DString().WriteRecord(file), '\n');
    EXPECT_EQ(DString("line\nfeed").WriteRecord(file), '\n');
  });
  // A record is a two-byte length, low byte first, then the text and an LF: 6 + 3 + 12 = 21 bytes.
  // The explicit size is needed because the literal holds zero bytes. The literal is split so that
  // "abc" is not swallowed by the hex escape before it.
  EXPECT_EQ(bytes, std::string("\x03\x00"
                               "abc\n"
                               "\x00\x00\n"
                               "\x09\x00"
                               "line\nfeed\n",
                               21));

  std::FILE* file = ReadingFrom(bytes);
  DString s("old");
  EXPECT_TRUE(s.ReadRecord(file, 10));
  EXPECT_STREQ(s.Text(), "abc");
  EXPECT_TRUE(s.ReadRecord(file, 10));
  EXPECT_STREQ(s.Text(), "");
  // The LF inside the text does not end the record, because the length of 9 decides where it
  // stops.
  EXPECT_TRUE(s.ReadRecord(file, 10));
  EXPECT_STREQ(s.Text(), "line\nfeed");
  EXPECT_FALSE(s.ReadRecord(file, 10));  // end of file
  EXPECT_STREQ(s.Text(), "line\nfeed");
  std::fclose(file);

  // A loop over the records ends.
  file = ReadingFrom(bytes);
  // The failed read at the end of the stream is what stops the loop, after three records.
  int records = 0;
  while (s.ReadRecord(file, 100)) ++records;
  EXPECT_EQ(records, 3);
  std::fclose(file);
}

TEST(DStringRecords, TooLongTruncatedAndMisframedRecordsFail) {
  std::string bytes(
      "\x03\x00"
      "abc\n"
      "\x01\x00"
      "z\n",
      9);
  std::FILE* file = ReadingFrom(bytes);
  DString s("keep");
  // The length 3 exceeds the limit of 2, so the read stops before the text. The stream now stands
  // at "abc", and another read would take "ab" for a length.
  EXPECT_FALSE(s.ReadRecord(file, 2));
  EXPECT_EQ(std::ftell(file), 2);  // only the length was consumed
  EXPECT_STREQ(s.Text(), "keep");
  std::fclose(file);

  // In turn: text shorter than its length, a missing LF, another byte where the LF belongs, and
  // half a length. The record is gathered in a separate buffer, so the string keeps its text each
  // time.
  for (std::string broken : {std::string("\x05\x00"
                                         "abc",
                                         5),
                             std::string("\x03\x00"
                                         "abc",
                                         5),
                             std::string("\x03\x00"
                                         "abcd",
                                         6),
                             std::string("\x03", 1)}) {
    file = ReadingFrom(broken);
    EXPECT_FALSE(s.ReadRecord(file, 100)) << broken.size();
    EXPECT_STREQ(s.Text(), "keep");
    std::fclose(file);
  }
}

TEST(DStringRecords, TextsOfSixtyFourKibibytesAreNotWritten) {
  // 65535 is the largest length two bytes can hold; 65536 would wrap to 0.
  DString largest;
  largest.AssignText(std::string(65535, 'x').c_str());
  DString tooLong;
  tooLong.AssignText(std::string(65536, 'x').c_str());
  std::string bytes = WrittenBytes([&](std::FILE* file) {
    EXPECT_EQ(tooLong.WriteRecord(file), EOF);
    EXPECT_EQ(largest.WriteRecord(file), '\n');
  });
  // The refused text left no bytes behind, not even a length, so the stream holds just the largest
  // record: its text, two length bytes and the LF.
  ASSERT_EQ(bytes.size(), 65535u + 3);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFF");
  std::FILE* file = ReadingFrom(bytes);
  DString s;
  // The limit is inclusive: a text of exactly maxLength bytes is accepted.
  EXPECT_TRUE(s.ReadRecord(file, 65535));
  EXPECT_EQ(s.Length(), 65535);
  std::fclose(file);
}

TEST(DStringRecords, FailedWritesAreReported) {
  // Every write to this Linux device fails as if the disk were full.
  std::FILE* file = std::fopen("/dev/full", "wb");
  ASSERT_NE(file, nullptr);
  // Without a buffer the error shows inside WriteRecord; with one, these few bytes would seem
  // written until fclose. The call has to come before the first write.
  std::setvbuf(file, nullptr, _IONBF, 0);
  EXPECT_EQ(DString("abc").WriteRecord(file), EOF);
  std::fclose(file);
}

}  // namespace
