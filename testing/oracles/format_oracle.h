// The formatter's oracle in the tests: the earlier Format, byte for byte the behaviour the current
// one must keep, over the same argument source. Only tests build it.
#pragma once

#include <cstdint>

#include "strings/dstring.h"
#include "text/format.h"

int32_t ReferenceFormatFrom(DString& target, const char* format, FormatArguments& arguments);
