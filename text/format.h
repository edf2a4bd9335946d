// Format: formatted output into a DString, in the manner of printf but with the device's own
// rules. It parses every conversion itself and writes the digits itself; every integer argument
// is one 32-bit slot, as on the 32-bit device, whatever its length modifier says.
#pragma once

#include <cstdint>

#include "strings/dstring.h"

// Replaces the content of `target` by `format` with its arguments and returns the number of
// bytes produced, not counting the NUL (a %c of 0 is counted, though the text reads as ending
// there). A null format is the empty format. Arguments may point into `target` itself. The tag
// and decimals of `target` are kept.
//
// Flags "-+ #0'" (the apostrophe is ignored), a width and a precision (digits or '*'), the length
// modifiers 'h', 'l' and 'll', and the conversions:
//   d i   int32_t          u o x X   uint32_t      c   int, written as one byte
//   D U O as ld lu lo      s   text; a null pointer is the empty text
//   p     a pointer, as 16 upper-case hexadecimal digits (the pointer width of this host)
//   a     uint32_t v as the two bytes 'A' + v / 26 and 'A' + v % 26 ("AA" for 0, "BB" for 27)
//   %     a '%'
// 'h' narrows the value to 16 bits before its sign is looked at (%a takes the whole value); 'l'
// and 'll' change nothing.
// As the device wrote them: the '0' flag also pads a number that has a precision ("%05.3d" of 7
// gives "00007"); %5% pads its '%'; an unknown conversion is written as its letter alone, without
// any padding ("%-8y" gives "y"); a format ending inside a conversion ends there. A width or
// precision beyond INT32_MAX counts as INT32_MAX; an output that would not fit in a DString is
// the allocation report (runtime/fatal_report.h).
//
// There is deliberately no printf format attribute: %a, %D, %U and %O are this formatter's own.
int32_t Format(DString& target, const char* format, ...);

// The arguments of one Format call, for callers that do not hold them in a variable argument
// list (tests, the fuzzer). Format asks for them in the order the format names them.
class FormatArguments {
 public:
  virtual ~FormatArguments() = default;
  // The 32-bit slot of d i u o x X c a D U O (the unsigned conversions reinterpret it).
  virtual int32_t Int() = 0;
  // A '*' width or precision.
  virtual int32_t FieldSize() = 0;
  // The argument of %s; may be null.
  virtual const char* Text() = 0;
  // The argument of %p.
  virtual const void* Pointer() = 0;
};

// Format with the arguments taken from `arguments`.
int32_t FormatFrom(DString& target, const char* format, FormatArguments& arguments);
