// Builds the reverse lookup from a record's blocks in use, lowest entry first, so that the highest
// matching entry (and with it every contextual form's letter) is the one that stays.
#include "codepage/byte_of_unit.h"

#include "codepage/table_conversion.h"

ByteOfUnit::ByteOfUnit(const TCodePageVorel& record) : record_(record) {
  pageOf_.fill(kUnmapped);
  pages_[kUnmapped].fill('?');
  pages_[0].fill('?');
  for (uint8_t unit = 0; unit < 128; ++unit) pages_[0][unit] = unit;
  pageOf_[0] = 0;
  uint8_t pagesUsed = 2;
  int32_t blocks = record.blockCount < TCodePageVorel::kBlocks
                       ? static_cast<int32_t>(record.blockCount)
                       : TCodePageVorel::kBlocks;
  for (int32_t index = 0; index < blocks * TCodePageVorel::kBlockSize; ++index) {
    char16_t unit = record.unicode[index];
    if (unit < 128) continue;  // such units stand for themselves
    uint8_t& page = pageOf_[unit >> 8];
    if (page == kUnmapped) {
      if (pagesUsed == kPages) {
        page = kScanRecord;
      } else {
        page = pagesUsed++;
        pages_[page].fill('?');
      }
    }
    if (page != kScanRecord) pages_[page][unit & 0xFF] = static_cast<uint8_t>((index & 127) + 128);
  }
}

uint8_t ByteOfUnit::ScanRecord(char16_t unit) const {
  return TableCharToByte(record_, unit);
}
