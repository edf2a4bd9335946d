// The code pages the system converter knows: each Windows code page number with the name of
// the host's iconv converter for it and whether it is a single-byte code page (converted
// through tables) or not (converted through iconv directly).
#pragma once

#include "platform/ce/types.h"

namespace ce {

struct HostCodePage {
  UINT number;
  const char* iconvName;
  bool singleByte;
};

// The entry of `number` (after 0 has been read as 1252), or null for an unknown number.
const HostCodePage* FindHostCodePage(UINT number);
// The position of an entry in the table, for data kept per code page.
int HostCodePageIndex(const HostCodePage& entry);
inline constexpr int kHostCodePageCount = 52;

// The base letter of an Arabic presentation form (U+FE80..U+FEF4, U+FBE8, U+FBE9), or 0.
WCHAR ArabicPresentationBase(WCHAR unit);

}  // namespace ce
