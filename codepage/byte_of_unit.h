// The reverse of a code page record's tables: the byte of every unit, built from the record in one
// pass, so that encoding a text looks each unit up in two small tables instead of scanning the
// record's blocks for it. It gives exactly what TableCharToByte gives for every unit. It keeps the
// blocks it was built from, so a lookup kept with a record can tell when the record has changed.
#pragma once

#include <array>
#include <cstdint>

#include "codepage/code_page_table.h"

class ByteOfUnit {
 public:
  // Keeps a reference to `record`, which must outlive the lookup.
  explicit ByteOfUnit(const TCodePageVorel& record);

  // True while `record` holds the blocks in use this lookup was built from.
  bool BuiltFrom(const TCodePageVorel& record) const;

  uint8_t operator()(char16_t unit) const {
    uint8_t page = pageOf_[unit >> 8];
    if (page == kScanRecord) return ScanRecord(unit);
    return pages_[page][unit & 0xFF];
  }

  // True when the pages hold every unit of the record (as they do unless it spreads over more
  // pages than they have), so that Paged gives what the call operator gives.
  bool AllPaged() const { return allPaged_; }
  // The byte of `unit` from the pages alone, without the check for a unit the pages lack: a
  // text's loop then has no branch. Only where AllPaged().
  uint8_t Paged(char16_t unit) const { return pages_[pageOf_[unit >> 8]][unit & 0xFF]; }

 private:
  // Pages of 256 units; page 0 is units 0..255, and a page without entries shares the page of
  // '?'. Records that spread over more pages than this look the rest up in the record itself.
  static constexpr int kPages = 16;
  static constexpr uint8_t kUnmapped = 1;  // the page every unit of which gives '?'
  static constexpr uint8_t kScanRecord = 0xFF;

  uint8_t ScanRecord(char16_t unit) const;

  const TCodePageVorel& record_;
  uint32_t blockCount_;
  bool allPaged_ = true;
  std::array<uint16_t, TCodePageVorel::kBlocks * TCodePageVorel::kBlockSize> blocks_;
  std::array<uint8_t, 256> pageOf_;
  std::array<std::array<uint8_t, 256>, kPages> pages_;
};
