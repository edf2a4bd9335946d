// Builds a code page record for a single-byte code page from the host: its characters from the
// system converter, its case maps from the host's Unicode case rules and its simplification maps
// from the host's transliteration to ASCII. A code page whose upper half holds Arabic letters
// gets the five blocks with the letters' contextual forms. It needs the host's converter, so it
// is no part of the library: the table generator, the tests, the bench and the fuzzers build it.
#pragma once

#include <cstdint>
#include <string>

#include "codepage/code_page_table.h"
#include "runtime/result.h"

// The record; a failure gives the reason when the system converter does not know the code page or
// it is not a single-byte code page.
Result<TCodePageVorel> BuildCodePageRecord(uint32_t codePage);
