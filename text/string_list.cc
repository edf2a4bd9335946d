// Joining a string list into one string, empty results left out, in the first string's code
// page.
#include "text/string_list.h"

DString JoinStrings(const DStringList& list, DString separator) {
  if (separator.IsEmpty()) separator.AssignText(",");
  DString result;
  for (int32_t index = list.FirstIndex(); index < list.FirstIndex() + list.Count(); ++index) {
    if (!list.IsValid(index)) continue;
    if (!result.IsEmpty()) result.Append(separator);
    result.Append(list.At(index));
  }
  return result;
}
