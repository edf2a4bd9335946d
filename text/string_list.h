// The string list is the library's indexed container holding DStrings it allocates and owns
// (Vector<DString>, with the container's limits and fatal reports), and joining one into a text.
#pragma once

#include "runtime/vector.h"
#include "strings/dstring.h"

// A list that owns its strings: AddNew gives an empty string; removing, clearing with deletion
// and destroying the list destroy them.
using DStringList = Vector<DString>;

// The filled slots' strings from first to last, with `separator` ("," when it is empty) between
// non-empty results: empty strings before the first non-empty one add nothing. The result takes
// the code page of its first non-empty string.
DString JoinStrings(const DStringList& list, DString separator);
