// The code page table file: the source of registry records. A file is the header text
// "VorelNav-codepage table file", a little-endian u32 record count, and that many records in the
// TCodePageVorel layout (fields in order, little-endian, 2,312 bytes each). Nothing loads one by
// default; a program that wants table-driven conversion loads one into the registry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/code_page_table.h"
#include "runtime/result.h"

inline constexpr std::string_view kCodePageFileHeader = "VorelNav-codepage table file";
inline constexpr size_t kCodePageRecordSize = 4 + 4 + 2 * 640 + 4 * 256;
// The largest file LoadCodePageFile reads: room for more records than there are code pages, so a
// file of any size is never read whole into memory.
inline constexpr size_t kMaxCodePageFileSize =
    kCodePageFileHeader.size() + 4 + 4096 * kCodePageRecordSize;

// The file's bytes for these records.
std::string EncodeCodePageFile(const std::vector<TCodePageVorel>& records);

// The records of a file's bytes; a failure gives the reason: a wrong header, a size that does not
// match the count, a record that names code page 0, 65001 or -1, a blockCount other than 1 or 5,
// or a code page that appears twice.
Result<std::vector<TCodePageVorel>> DecodeCodePageFile(std::string_view bytes);

// Adds every record of the file at `path` to `registry`, all or none: a file that cannot be read
// ("cannot open PATH: REASON", "cannot read PATH: REASON"; it must be a regular file of at most
// kMaxCodePageFileSize bytes) or decoded, or that holds a code page the registry already has, adds
// nothing. Returns the number of records added, or a failure with the reason.
Result<int32_t> LoadCodePageFile(TCodePageTable& registry, const std::string& path);
