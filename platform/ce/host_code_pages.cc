// Windows code page numbers mapped to glibc iconv names, and the Arabic best-fit data the
// converter applies before encoding into 1256.
// Values: the Windows code page identifiers and the iconv names glibc lists (iconv -l); the
// Arabic forms from Unicode Presentation Forms-B, in code point order.
#include "platform/ce/host_code_pages.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace ce {
namespace {

constexpr HostCodePage kHostCodePages[] = {
    {437, "IBM437", true},
    {737, "CP737", true},
    {775, "CP775", true},
    {850, "IBM850", true},
    {852, "IBM852", true},
    {855, "IBM855", true},
    {857, "IBM857", true},
    {860, "IBM860", true},
    {861, "IBM861", true},
    {862, "IBM862", true},
    {863, "IBM863", true},
    {864, "IBM864", true},
    {865, "IBM865", true},
    {866, "IBM866", true},
    {869, "IBM869", true},
    {874, "CP874", true},
    {932, "CP932", false},
    {936, "CP936", false},
    {949, "CP949", false},
    {950, "CP950", false},
    {1250, "CP1250", true},
    {1251, "CP1251", true},
    {1252, "CP1252", true},
    {1253, "CP1253", true},
    {1254, "CP1254", true},
    {1255, "CP1255", true},
    {1256, "CP1256", true},
    {1257, "CP1257", true},
    {1258, "CP1258", true},
    {10000, "MACINTOSH", true},
    {20127, "ANSI_X3.4-1968", true},
    {20866, "KOI8-R", true},
    {20932, "EUC-JP", false},
    {21866, "KOI8-U", true},
    {28591, "ISO-8859-1", true},
    {28592, "ISO-8859-2", true},
    {28593, "ISO-8859-3", true},
    {28594, "ISO-8859-4", true},
    {28595, "ISO-8859-5", true},
    {28596, "ISO-8859-6", true},
    {28597, "ISO-8859-7", true},
    {28598, "ISO-8859-8", true},
    {28599, "ISO-8859-9", true},
    {28600, "ISO-8859-10", true},
    {28601, "ISO-8859-11", true},
    {28603, "ISO-8859-13", true},
    {28604, "ISO-8859-14", true},
    {28605, "ISO-8859-15", true},
    {28606, "ISO-8859-16", true},
    {51949, "EUC-KR", false},
    {54936, "GB18030", false},
    {65001, "UTF-8", false},
};
static_assert(std::size(kHostCodePages) == kHostCodePageCount);
// Sorted by number, for the binary search every conversion makes.
static_assert(std::is_sorted(std::begin(kHostCodePages), std::end(kHostCodePages),
                             [](const HostCodePage& a, const HostCodePage& b) {
                               return a.number < b.number;
                             }));

// Each base letter with the number of its forms in U+FE80..U+FEF4, which follow one another.
struct LetterForms {
  WCHAR base;
  int forms;
};
constexpr LetterForms kArabicFormRuns[] = {
    {0x0621, 1}, {0x0622, 2}, {0x0623, 2}, {0x0624, 2}, {0x0625, 2}, {0x0626, 4},
    {0x0627, 2}, {0x0628, 4}, {0x0629, 2}, {0x062A, 4}, {0x062B, 4}, {0x062C, 4},
    {0x062D, 4}, {0x062E, 4}, {0x062F, 2}, {0x0630, 2}, {0x0631, 2}, {0x0632, 2},
    {0x0633, 4}, {0x0634, 4}, {0x0635, 4}, {0x0636, 4}, {0x0637, 4}, {0x0638, 4},
    {0x0639, 4}, {0x063A, 4}, {0x0641, 4}, {0x0642, 4}, {0x0643, 4}, {0x0644, 4},
    {0x0645, 4}, {0x0646, 4}, {0x0647, 4}, {0x0648, 2}, {0x0649, 2}, {0x064A, 4},
};
constexpr WCHAR kFormsFirst = 0xFE80;
constexpr WCHAR kFormsLast = 0xFEF4;

}  // namespace

const HostCodePage* FindHostCodePage(UINT number) {
  if (number == 0) number = 1252;
  // Conversions ask for the same code page again and again: the last entry found is checked first.
  static std::atomic<const HostCodePage*> lastFound{&kHostCodePages[0]};
  const HostCodePage* last = lastFound.load(std::memory_order_relaxed);
  if (last->number == number) return last;
  auto found = std::lower_bound(
      std::begin(kHostCodePages), std::end(kHostCodePages), number,
      [](const HostCodePage& entry, UINT wanted) { return entry.number < wanted; });
  if (found == std::end(kHostCodePages) || found->number != number) return nullptr;
  lastFound.store(found, std::memory_order_relaxed);
  return found;
}

int HostCodePageIndex(const HostCodePage& entry) {
  return static_cast<int>(&entry - kHostCodePages);
}

WCHAR ArabicPresentationBase(WCHAR unit) {
  if (unit == 0xFBE8 || unit == 0xFBE9) return 0x0649;
  if (unit < kFormsFirst || unit > kFormsLast) return 0;
  int offset = unit - kFormsFirst;
  for (const LetterForms& run : kArabicFormRuns) {
    if (offset < run.forms) return run.base;
    offset -= run.forms;
  }
  return 0;
}

}  // namespace ce
