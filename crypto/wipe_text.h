// Clearing a string that held a secret: its whole block, not only the text up to the NUL, is
// overwritten before the string lets the block go.
#pragma once

#include "crypto/secure_wipe.h"
#include "strings/dstring.h"

// Zeros every byte of the block (the string reads as empty after it); a string without storage
// is left alone.
inline void WipeText(DString& text) {
  if (!text.HasStorage()) return;
  // The block is this string's own; Text() is its start when there is storage.
  SecureWipe(const_cast<char*>(text.Text()), text.Capacity());
}
