// Code pages by name. The lookup upper-cases the name with the case rules, which read the
// registry, so it sits above both rather than inside the registry.
#pragma once

#include <cstdint>

#include "strings/dstring.h"

// The code page a name stands for, compared after upper-casing (accented letters included) in the
// name's own code page: "UTF-8" gives 65001, "ISO-8859-1" 28591, any other name kNoCodePage.
uint32_t CodePageFromName(const DString& name);
// "UTF-8" for 65001, the empty text for every other identifier; returns `name`.
DString& CodePageName(uint32_t codePage, DString& name);
