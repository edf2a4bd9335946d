// Tests of the code page registry: lookups, its cache, record checks and code page names.
#include "codepage/code_page_table.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "codepage/code_page_names.h"
#include "strings/dstring.h"

namespace {

// Sets just the two header fields and leaves the tables as LoadCodePage hands them over, zeroed.
// The capture is by value, so the source stays usable after this call returns.
CodePageSource RecordOf(uint32_t codePage, uint32_t blockCount = 1) {
  return [=](TCodePageVorel& record) {
    record.codePage = codePage;
    record.blockCount = blockCount;
    return true;
  };
}

TEST(CodePageTable, TheGlobalRegistryStartsEmptyAndFindsNothing) {
  ASSERT_NE(g_codePages, nullptr);
  EXPECT_EQ(g_codePages->Count(), 0);
  EXPECT_EQ(g_codePages->Capacity(), 0);
  EXPECT_EQ(g_codePages->GrowBy(), 10);
  EXPECT_TRUE(g_codePages->OwnsElements());
  // 0 is looked up as 1252, so the second and third lookups are answered from the miss the first
  // one cached.
  for (uint32_t codePage : {0u, 1252u, 1252u, 65001u, kNoCodePage}) {
    EXPECT_EQ(g_codePages->Find(codePage), -1) << codePage;
  }
  EXPECT_EQ(FindCodePageRecord(nullptr, 1252), nullptr);
}

TEST(CodePageTable, FindReadsZeroAs1252AndReturnsTheFirstMatch) {
  TCodePageTable table;
  ASSERT_TRUE(table.LoadCodePage(RecordOf(1251)));
  ASSERT_TRUE(table.LoadCodePage(RecordOf(1252)));
  ASSERT_TRUE(table.LoadCodePage(RecordOf(1252)));
  // Slots 1 and 2 both hold 1252; the scan goes up from the first index and stops at slot 1.
  EXPECT_EQ(table.Find(1252), 1);
  EXPECT_EQ(table.Find(0), 1);
  EXPECT_EQ(table.Find(1251), 0);
  EXPECT_EQ(table.Find(1250), -1);
  EXPECT_EQ(FindCodePageRecord(&table, 0), &table.At(1));
}

TEST(CodePageTable, AddingOrRemovingRecordsDropsTheLookupCache) {
  TCodePageTable table;
  // The miss is cached as 1250 with slot -1. If loading did not empty the cache, the next Find
  // would still answer -1.
  EXPECT_EQ(table.Find(1250), -1);  // cached miss
  ASSERT_TRUE(table.LoadCodePage(RecordOf(1250)));
  EXPECT_EQ(table.Find(1250), 0);
  table.RemoveAt(table.Find(1250));
  EXPECT_EQ(table.Find(1250), -1);
  table.RemoveAt(table.Find(1250));  // -1: nothing happens
  EXPECT_EQ(table.Count(), 0);
}

TEST(CodePageTable, LoadCodePageRemovesRecordsItCannotUse) {
  TCodePageTable table;
  // The contents are valid here, so it is the source's false alone that gets the record removed.
  EXPECT_FALSE(table.LoadCodePage([](TCodePageVorel& record) {
    record.codePage = 1250;
    record.blockCount = 1;
    return false;
  }));
  // These sources succeed, and the record is turned down afterwards by HasValidBlocks, which
  // accepts 1 and 5 only.
  EXPECT_FALSE(table.LoadCodePage(RecordOf(1250, 2)));
  EXPECT_FALSE(table.LoadCodePage(RecordOf(1250, 0)));
  EXPECT_EQ(table.Count(), 0);
  EXPECT_TRUE(table.LoadCodePage(RecordOf(1256, 5)));
  EXPECT_EQ(table.Find(1256), 0);
}

TEST(CodePageTable, NewRecordsStartZeroed) {
  TCodePageTable table;
  bool zeroed = false;
  // Index 639 is the last of the 5 * 128 entries. The flag starts false, so the test also fails if
  // the source is never called.
  table.LoadCodePage([&](TCodePageVorel& record) {
    zeroed = record.codePage == 0 && record.blockCount == 0 && record.unicode[639] == 0 &&
             record.lowerMap[255] == 0;
    return false;
  });
  EXPECT_TRUE(zeroed);
  const TCodePageVorel& added = table.AddNew(-1);
  EXPECT_EQ(added.blockCount, 0u);
  EXPECT_EQ(added.upperMap[200], 0);
}

TEST(CodePageTable, ARecordWithABadBlockCountIsNotUsed) {
  TCodePageTable table;
  TCodePageVorel record{};
  record.codePage = 1250;
  record.blockCount = 7;
  // Insert goes past the check in LoadCodePage, so the record stays in the table. Find compares
  // code pages only and returns its slot; FindCodePageRecord is what rejects the 7 blocks.
  table.Insert(&record, -1);
  EXPECT_EQ(table.Find(1250), 0);
  EXPECT_EQ(FindCodePageRecord(&table, 1250), nullptr);
}

TEST(CodePageTable, LookupsFromSeveralThreadsAlwaysPairCodePageAndSlot) {
  TCodePageTable table;
  for (uint32_t codePage : {1250u, 1251u, 1252u, 1253u})
    ASSERT_TRUE(table.LoadCodePage(RecordOf(codePage)));
  std::vector<std::thread> threads;
  // One counter per thread, read only after the joins, so the counting needs no lock.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        // At equal i the four threads ask for four different code pages, so they keep replacing
        // each other's cache entry. Thread 2 at i = 3 gets 5 % 4 = 1 and must find 1251 in slot 1.
        int32_t slot = (t + i) % 4;
        if (table.Find(1250 + static_cast<uint32_t>(slot)) != slot) ++wrong[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(CodePageNames, NamesAreUpperCasedBeforeTheyAreCompared) {
  struct Case {
    const char* name;
    uint32_t codePage;
  };
  const Case cases[] = {
      {"UTF-8", 65001},      {"utf-8", 65001},        {"Utf-8", 65001},
      {"ISO-8859-1", 28591}, {"iso-8859-1", 28591},   {"UTF8", kNoCodePage},
      {"", kNoCodePage},     {" UTF-8", kNoCodePage}, {"latin1", kNoCodePage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePageFromName(DString(c.name)), c.codePage);
  }
  DString name("utf-8");
  CodePageFromName(name);
  EXPECT_STREQ(name.Text(), "utf-8");  // the name itself stays as it was
}

TEST(CodePageNames, OnlyUtf8HasANameAndOnlyHebrewAndArabicRunRightToLeft) {
  DString name("x");
  EXPECT_STREQ(CodePageName(65001, name).Text(), "UTF-8");
  EXPECT_STREQ(CodePageName(28591, name).Text(), "");
  EXPECT_STREQ(CodePageName(1252, name).Text(), "");
  for (uint32_t codePage : {1255u, 1256u}) EXPECT_TRUE(IsRightToLeft(codePage));
  // 0 is compared as it stands here, without the reading as 1252 that Find gives it.
  for (uint32_t codePage : {0u, 1252u, 1254u, 1257u, 65001u}) EXPECT_FALSE(IsRightToLeft(codePage));
}

}  // namespace
