// Code page records and the process-wide registry that holds them. Converters and case rules
// ask the registry for a code page's record and use its tables when there is one; otherwise
// they fall back to the system's converter or to built-in rules. The registry starts empty.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/vector.h"

class ByteOfUnit;

inline constexpr uint32_t kCodePageWestern = 1252;
inline constexpr uint32_t kCodePageIso88591 = 28591;
inline constexpr uint32_t kCodePageUtf8 = 65001;
inline constexpr uint32_t kNoCodePage = 0xFFFFFFFFu;

// One code page's tables. The layout is the table file's record layout (little-endian there).
struct TCodePageVorel {
  static constexpr int kBlockSize = 128;
  static constexpr int kBlocks = 5;

  uint32_t codePage;
  // 128-entry blocks of `unicode` in use: 1 for a plain single-byte code page, 5 for one with
  // contextual letter forms (Arabic).
  uint32_t blockCount;
  // Block 0 entry i: the character of byte 128 + i. With five blocks, byte b (128..255) has its
  // isolated form at b, initial at b + 128, medial at b + 256 and final at b + 384.
  uint16_t unicode[kBlocks * kBlockSize];
  uint8_t plainMap[256];       // letter simplification, ' - _ become spaces
  uint8_t plainAsciiMap[256];  // letter simplification with an ASCII-only result
  uint8_t upperMap[256];
  uint8_t lowerMap[256];

  // True when the record's tables may be used: a blockCount of 1 or 5.
  bool HasValidBlocks() const { return blockCount == 1 || blockCount == 5; }
  // The blocks a lookup reads: never beyond the five a record has, whatever blockCount says.
  int32_t BlocksInUse() const {
    return blockCount < kBlocks ? static_cast<int32_t>(blockCount) : kBlocks;
  }
};

// Fills a new record; false when it cannot, and the record is then removed again.
using CodePageSource = std::function<bool(TCodePageVorel&)>;

// The registry: an owning container of records (capacity 0, growBy 10) with a one-entry lookup
// cache that is safe for lookups from several threads and is dropped whenever records come or go.
class TCodePageTable : public Vector<TCodePageVorel> {
 public:
  TCodePageTable();
  ~TCodePageTable() override;

  // The index of the first record of `codePage` (0 reads as 1252), or -1.
  int32_t Find(uint32_t codePage) const;
  // Adds a record at the end and lets `source` fill it; a record whose source fails, or whose
  // blockCount is not 1 or 5, is removed again. True when the record was kept. The record cannot
  // be found before the source has filled it.
  bool LoadCodePage(const CodePageSource& source);
  // The reverse lookup built when `record` was loaded, while the record still holds the tables
  // it was built from; otherwise null, and the caller builds its own.
  const ByteOfUnit* ReverseLookup(const TCodePageVorel& record) const;

 private:
  void SlotsChanged() override;

  // Last code page asked for in the high half, the slot found (or -1) in the low half.
  mutable std::atomic<uint64_t> lastLookup_;
  // The reverse lookup of each loaded record still in the registry, built once at its loading.
  std::vector<std::pair<const TCodePageVorel*, std::unique_ptr<ByteOfUnit>>> reverseLookups_;
};

// The global registry; null only when it could not be allocated at start-up.
extern TCodePageTable* g_codePages;

// The record of `codePage` in `registry` when its tables may be used (blockCount 1 or 5), else
// null (also for a null registry): the caller then takes its fallback path.
const TCodePageVorel* FindCodePageRecord(const TCodePageTable* registry, uint32_t codePage);

// True for the right-to-left code pages 1255 and 1256.
bool IsRightToLeft(uint32_t codePage);
