// Builds the reverse lookup from a record's blocks in use, lowest entry first, so that the highest
// matching entry (and with it every contextual form's letter) is the one that stays.
#include "codepage/byte_of_unit.h"

#include <algorithm>
#include <cstring>

#include "codepage/table_conversion.h"

ByteOfUnit::ByteOfUnit(const TCodePageVorel& record)
    : record_(record), blockCount_(record.blockCount) {
  std::copy(std::begin(record.unicode), std::end(record.unicode), blocks_.begin());
  pageOf_.fill(kUnmapped);
  pages_[kUnmapped].fill('?');
  pages_[0].fill('?');
  for (uint8_t unit = 0; unit < 128; ++unit) pages_[0][unit] = unit;
  pageOf_[0] = 0;
  uint8_t pagesUsed = 2;
  for (int32_t index = 0; index < record.BlocksInUse() * TCodePageVorel::kBlockSize; ++index) {
    char16_t unit = record.unicode[index];
    if (unit < 128) continue;  // such units stand for themselves
    uint8_t& page = pageOf_[unit >> 8];
    if (page == kUnmapped) {
      if (pagesUsed == kPages) {
        page = kScanRecord;
        allPaged_ = false;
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

bool ByteOfUnit::BuiltFrom(const TCodePageVorel& record) const {
  auto units = static_cast<size_t>(record.BlocksInUse() * TCodePageVorel::kBlockSize);
  return record.blockCount == blockCount_ &&
         std::memcmp(record.unicode, blocks_.data(), units * sizeof(uint16_t)) == 0;
}
