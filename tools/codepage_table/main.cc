// codepage_table: writes a code page table file for single-byte code pages, built from the
// host's converter, so the library's table paths can be loaded and checked against it.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "codepage/code_page_file.h"
#include "codepage/record_builder.h"

// Exit code 2 means bad arguments, 1 a record, check or write that failed. The output file is
// opened last, so a failure before that leaves an existing file as it was.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: codepage_table OUTPUT CODEPAGE...\n"
                 "  writes a code page table file with one record per single-byte code page\n";
    return 2;
  }
  std::vector<TCodePageVorel> records;
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    unsigned long number = std::strtoul(argv[i], &end, 10);
    // "1252x" stops at the x and "abc" consumes nothing, so both are refused; a number too big for
    // strtoul comes back as ULONG_MAX and fails the range test.
    if (end == argv[i] || *end != '\0' || number == 0 || number > 0xFFFF) {
      std::cerr << "codepage_table: " << argv[i] << " is not a code page number\n";
      return 2;
    }
    Result<TCodePageVorel> record = BuildCodePageRecord(static_cast<uint32_t>(number));
    if (!record) {
      std::cerr << "codepage_table: " << record.error() << '\n';
      return 1;
    }
    records.push_back(*record);
  }
  std::string bytes = EncodeCodePageFile(records);
  // Decoding only proves the bytes load; the decoded records are dropped.
  Result<std::vector<TCodePageVorel>> check = DecodeCodePageFile(bytes);
  if (!check) {
    std::cerr << "codepage_table: " << check.error() << '\n';
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write also shows here, because the stream keeps its error state; flushing
  // brings out errors on bytes still buffered.
  if (!out.flush()) {
    std::cerr << "codepage_table: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
