// The registry the code page fuzzers convert through: table records of 1251 and 1256 (an Arabic
// page, so shaping runs on table records too), built once from the host's converter, and the
// check that stops a run on a broken property.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "codepage/code_page_table.h"
#include "codepage/record_builder.h"

inline const TCodePageTable& FuzzRegistry() {
  static TCodePageTable* registry = [] {
    auto* table = new TCodePageTable();
    for (uint32_t codePage : {1251u, 1256u}) {
      Result<TCodePageVorel> built = BuildCodePageRecord(codePage);
      if (!built) std::abort();
      const TCodePageVorel& record = *built;
      table->LoadCodePage([&](TCodePageVorel& filled) {
        filled = record;
        return true;
      });
    }
    return table;
  }();
  return *registry;
}

inline void Check(bool condition) {
  if (!condition) std::abort();
}
