// Reading and writing code page table files. Every record is decoded and checked before any
// of them reaches the registry, and each enters it through LoadCodePage already complete. A file
// is read through the library's bounded reader, on a descriptor above the standard ones.
#include "codepage/code_page_file.h"

#include <set>
#include <utility>

#include "runtime/byte_order.h"
#include "runtime/file_read.h"

namespace {

// The header text is 28 bytes with no terminating NUL, so the count sits at offset 28 and the
// first record starts at 32.
constexpr size_t kCountOffset = kCodePageFileHeader.size();
constexpr size_t kRecordsOffset = kCountOffset + 4;

// Writes field by field instead of copying the struct, which makes the bytes little-endian on any
// host. ReadRecord walks the same order: the two u32 fields, the units from offset 8, the four
// maps from 1,288.
void AppendRecord(std::string& out, const TCodePageVorel& record) {
  size_t at = out.size();
  // Growing the string may move its buffer, so p is taken after this. The steps below must add up
  // to the size reserved here: 8 + 1,280 + 1,024 = 2,312.
  out.resize(at + kCodePageRecordSize);
  char* p = out.data() + at;
  StoreLe32(p, record.codePage);
  StoreLe32(p + 4, record.blockCount);
  p += 8;
  for (uint16_t unit : record.unicode) {
    StoreLe16(p, unit);
    p += 2;
  }
  for (const uint8_t* map :
       {record.plainMap, record.plainAsciiMap, record.upperMap, record.lowerMap}) {
    std::copy(map, map + 256, p);
    p += 256;
  }
}

// Checks nothing itself: the caller must have 2,312 bytes at p, and DecodeCodePageFile judges the
// values afterwards.
TCodePageVorel ReadRecord(const char* p) {
  TCodePageVorel record{};
  record.codePage = LoadLe32(p);
  record.blockCount = LoadLe32(p + 4);
  p += 8;
  for (uint16_t& unit : record.unicode) {
    unit = LoadLe16(p);
    p += 2;
  }
  // The maps are all 256 bytes long, so an order different from AppendRecord's would swap them
  // without any failure.
  for (uint8_t* map : {record.plainMap, record.plainAsciiMap, record.upperMap, record.lowerMap}) {
    std::copy(p, p + 256, map);
    p += 256;
  }
  return record;
}

}  // namespace

std::string EncodeCodePageFile(const std::vector<TCodePageVorel>& records) {
  std::string out(kCodePageFileHeader);
  out.resize(kRecordsOffset);
  StoreLe32(out.data() + kCountOffset, static_cast<uint32_t>(records.size()));
  for (const TCodePageVorel& record : records) AppendRecord(out, record);
  return out;
}

Result<std::vector<TCodePageVorel>> DecodeCodePageFile(std::string_view bytes) {
  std::vector<TCodePageVorel> decoded;
  // The length test also keeps the count's load inside the bytes and the subtraction below from
  // wrapping.
  if (bytes.size() < kRecordsOffset || !bytes.starts_with(kCodePageFileHeader)) {
    return Failure{"not a code page table file"};
  }
  // Held in 64 bits so that the product below cannot overflow, even for a count of 0xFFFFFFFF. One
  // record needs 2,344 - 32 = 2,312 bytes; a count of 0 with nothing after it gives an empty list.
  uint64_t count = LoadLe32(bytes.data() + kCountOffset);
  if (bytes.size() - kRecordsOffset != count * kCodePageRecordSize) {
    return Failure{"the file's size does not match its record count"};
  }
  std::set<uint32_t> seen;
  for (uint64_t i = 0; i < count; ++i) {
    TCodePageVorel record = ReadRecord(bytes.data() + kRecordsOffset + i * kCodePageRecordSize);
    std::string which = "record " + std::to_string(i + 1) + ": ";
    if (record.codePage == 0 || record.codePage == kCodePageUtf8 ||
        record.codePage == kNoCodePage) {
      return Failure{which + "code page " + std::to_string(record.codePage) +
                     " cannot have a table"};
    }
    if (!record.HasValidBlocks()) {
      return Failure{which + "blockCount must be 1 or 5"};
    }
    if (!seen.insert(record.codePage).second) {
      return Failure{which + "code page " + std::to_string(record.codePage) + " appears twice"};
    }
    decoded.push_back(record);
  }
  return decoded;
}

Result<int32_t> LoadCodePageFile(TCodePageTable& registry, const std::string& path) {
  Result<FileDescriptor> file = OpenForReading(path, FileKind::kRegular);
  if (!file) return file.failure("cannot open " + file.error());
  Result<std::string> bytes = ReadWholeDescriptor(file->get(), path, kMaxCodePageFileSize);
  if (!bytes) return bytes.failure("cannot read " + bytes.error());
  Result<std::vector<TCodePageVorel>> decoded = DecodeCodePageFile(*bytes);
  if (!decoded) return decoded.failure();
  const std::vector<TCodePageVorel>& records = *decoded;
  // All clashes are looked for before the first record is added; checking inside the loading loop
  // would leave earlier records behind when a later one clashed.
  for (const TCodePageVorel& record : records) {
    if (registry.Find(record.codePage) >= 0) {
      return Failure{"code page " + std::to_string(record.codePage) + " already has a record"};
    }
  }
  for (const TCodePageVorel& record : records) {
    registry.LoadCodePage([&](TCodePageVorel& filled) {
      filled = record;
      return true;
    });
  }
  return static_cast<int32_t>(records.size());
}
