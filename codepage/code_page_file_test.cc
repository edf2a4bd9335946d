// Tests of code page table files: write and read back, refusal of bad files, all-or-nothing loads.
#include "codepage/code_page_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "codepage/record_builder.h"
#include "runtime/byte_order.h"
#include "testing/test_support.h"

namespace {

// A failed build is reported here, and the zeroed record lets the test run on. EXPECT is used
// because ASSERT needs a function that returns void.
TCodePageVorel Built(uint32_t codePage) {
  Result<TCodePageVorel> record = BuildCodePageRecord(codePage);
  EXPECT_TRUE(record.ok()) << record.error();
  return record.ok() ? *record : TCodePageVorel{};
}

// Compares the units and all the maps at once; a difference in any byte of the struct counts.
bool SameRecord(const TCodePageVorel& a, const TCodePageVorel& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CodePageFile, RecordsSurviveAWriteAndARead) {
  std::vector<TCodePageVorel> records = {Built(1251), Built(1256)};
  std::string bytes = EncodeCodePageFile(records);
  // For two records this is 28 + 4 + 4,624 = 4,656 bytes.
  EXPECT_EQ(bytes.size(), kCodePageFileHeader.size() + 4 + 2 * kCodePageRecordSize);
  EXPECT_TRUE(bytes.starts_with("VorelNav-codepage table file"));
  Result<std::vector<TCodePageVorel>> decoded = DecodeCodePageFile(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  const std::vector<TCodePageVorel>& read = *decoded;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(SameRecord(read[0], records[0]));
  EXPECT_TRUE(SameRecord(read[1], records[1]));
  // Fields are little-endian in the file whatever the host.
  size_t first = kCodePageFileHeader.size() + 4;
  EXPECT_EQ(LoadLe32(bytes.data() + first), 1251u);
  // The 8 skips codePage and blockCount. The units start at byte 0x80, so 0xC6 is entry 70, 140
  // bytes further on; code page 1251 has U+0416 there.
  EXPECT_EQ(LoadLe16(bytes.data() + first + 8 + 2 * (0xC6 - 128)), 0x0416);
}

TEST(CodePageFile, BadFilesAreRefusedWithAReason) {
  std::string good = EncodeCodePageFile({Built(1251)});
  // Overwrites one u32 of the first record in a copy of the good file: offset 0 is its code page,
  // offset 4 its blockCount. The size and the header stay right, so the refusal must come from the
  // field.
  auto withField = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    StoreLe32(bytes.data() + kCodePageFileHeader.size() + 4 + offset, value);
    return bytes;
  };
  struct Case {
    std::string name;
    std::string bytes;
  };
  // The cases start from well-formed bytes where they can, so that one rule is broken at a time.
  // The wrong header keeps its length and differs in the case of one letter; the doubled record
  // has a matching count and size, which leaves the duplicate check to refuse it.
  const Case cases[] = {
      {"empty", ""},
      {"wrong header", "vorelNav" + good.substr(8)},
      {"truncated", good.substr(0, good.size() - 1)},
      {"trailing byte", good + "x"},
      {"count too high",
       [&] {
         // The count claims 4,624 bytes of records where 2,312 follow.
         std::string bytes = good;
         StoreLe32(bytes.data() + kCodePageFileHeader.size(), 2);
         return bytes;
       }()},
      {"code page 0", withField(0, 0)},
      {"code page 65001", withField(0, 65001)},
      {"code page -1", withField(0, 0xFFFFFFFF)},
      {"blockCount 0", withField(4, 0)},
      {"blockCount 2", withField(4, 2)},
      {"twice the same", EncodeCodePageFile({Built(1251), Built(1251)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<TCodePageVorel>> records = DecodeCodePageFile(c.bytes);
    EXPECT_FALSE(records.ok());
    // Checks that a reason is given, not its wording.
    EXPECT_FALSE(records.error().empty());
  }
}

TEST(CodePageFile, LoadingAddsAllRecordsOrNone) {
  TCodePageTable registry;
  TempFile file(EncodeCodePageFile({Built(1251), Built(1256)}));
  Result<int32_t> loaded = LoadCodePageFile(registry, file.path());
  // The -1 stands in for the count on failure, so a failed result is never dereferenced.
  EXPECT_EQ(loaded.ok() ? *loaded : -1, 2) << loaded.error();
  EXPECT_EQ(registry.Find(1251), 0);
  EXPECT_EQ(registry.Find(1256), 1);
  // Five blocks at index 1 show that the Arabic record's contents arrived, not just its number.
  EXPECT_EQ(registry.At(1).blockCount, 5u);
  // The new code page 1250 comes before the clashing 1256, so a load that checked while adding
  // would leave 1250 in the registry and fail the two checks below.
  TempFile overlapping(EncodeCodePageFile({Built(1250), Built(1256)}));
  EXPECT_FALSE(LoadCodePageFile(registry, overlapping.path()).ok());
  EXPECT_EQ(registry.Count(), 2);
  EXPECT_EQ(registry.Find(1250), -1);
}

TEST(CodePageFile, AFileThatIsNotATableOfBoundedSizeIsRefusedWithTheReason) {
  TempDir folder;
  std::string huge = folder.File("huge");
  int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Sets the length to one byte over the limit without writing any data. This file passes the
  // opening step and is refused by the bounded read, hence "cannot read" in its expected error.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxCodePageFileSize + 1)), 0);
  close(fd);
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {"/nonexistent/table", "cannot open /nonexistent/table: No such file or directory"},
      {folder.path(), "cannot open " + folder.path() + ": is a directory"},
      {"/dev/null", "cannot open /dev/null: not a regular file"},
      {huge, "cannot read " + huge + ": too large (over " + std::to_string(kMaxCodePageFileSize) +
                 " bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh registry per case, so the count of 0 below speaks for this path alone.
    TCodePageTable registry;
    Result<int32_t> loaded = LoadCodePageFile(registry, c.path);
    // An unexpected success gives the empty text, which matches none of the expected errors.
    EXPECT_EQ(loaded.ok() ? "" : loaded.error(), c.error);
    EXPECT_EQ(registry.Count(), 0);
  }
}

TEST(CodePageRecordBuilder, FillsEveryMapFromTheHost) {
  TCodePageVorel western = Built(1252);
  EXPECT_EQ(western.blockCount, 1u);
  // The units cover just the upper half, so a byte's entry is the byte less 128, while the maps
  // below have 256 entries and take the byte itself. Byte 0x80 is the euro sign in 1252; 0x81 has
  // no character there and keeps its own value as the unit.
  EXPECT_EQ(western.unicode[0x80 - 128], 0x20AC);
  EXPECT_EQ(western.unicode[0x81 - 128], 0x0081);
  EXPECT_EQ(western.upperMap[0xE9], 0xC9);
  EXPECT_EQ(western.lowerMap[0xC9], 0xE9);
  EXPECT_EQ(western.upperMap['a'], 'A');
  EXPECT_EQ(western.upperMap[0xFF], 0x9F);  // ÿ -> Ÿ, which 1252 has at 0x9F
  EXPECT_EQ(western.plainMap[0xE9], 'e');
  // The two simplification maps differ on punctuation: the plain one turns the hyphen into a
  // space, the ASCII-only one keeps it.
  EXPECT_EQ(western.plainMap['-'], ' ');
  EXPECT_EQ(western.plainAsciiMap['-'], '-');
  EXPECT_EQ(western.plainAsciiMap[0xD7], '-');  // the multiplication sign has no base letter
  TCodePageVorel arabic = Built(1256);
  EXPECT_EQ(arabic.blockCount, 5u);
  // The blocks hold 128 units each, so the same byte recurs 128 entries apart. For 0xC8, the
  // letter beh, entries 72, 200, 328, 456 and 584 give the base letter, then its isolated,
  // initial, medial and final forms.
  EXPECT_EQ(arabic.unicode[0xC8 - 128], 0x0628);
  EXPECT_EQ(arabic.unicode[0xC8], 0xFE8F);
  EXPECT_EQ(arabic.unicode[0xC8 + 128], 0xFE91);
  EXPECT_EQ(arabic.unicode[0xC8 + 256], 0xFE92);
  EXPECT_EQ(arabic.unicode[0xC8 + 384], 0xFE90);
  // Code page 932 mixes one-byte and two-byte characters, which a table with one unit per byte
  // cannot hold.
  Result<TCodePageVorel> shiftJis = BuildCodePageRecord(932);
  EXPECT_FALSE(shiftJis.ok());
  EXPECT_EQ(shiftJis.error(), "code page 932 is not a single-byte code page");
  EXPECT_FALSE(BuildCodePageRecord(1200).ok());
}

}  // namespace
