// Format over fuzzed format strings. The input is 16 argument slots of 32 bits (little-endian)
// followed by the format; texts and pointers come from a fixed set picked by a slot, never from
// the input. Widths and precisions are kept to four digits so that outputs stay small.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/byte_order.h"
#include "strings/dstring.h"
#include "text/format.h"

namespace {

constexpr size_t kSlots = 16;
constexpr int32_t kMaxFieldSize = 10000;

class SlotArguments final : public FormatArguments {
 public:
  explicit SlotArguments(const uint8_t* slots) : slots_(slots) {}
  int32_t Int() override { return static_cast<int32_t>(Next()); }
  int32_t FieldSize() override { return static_cast<int32_t>(Next()) % kMaxFieldSize; }
  const char* Text() override {
    static const char* const kTexts[] = {nullptr, "", "a", "text of some length", "\xC3\xA9\x80"};
    return kTexts[Next() % (sizeof kTexts / sizeof kTexts[0])];
  }
  const void* Pointer() override {
    static const int kTarget = 0;
    return (Next() & 1) != 0 ? &kTarget : nullptr;
  }

 private:
  uint32_t Next() {
    uint32_t value = LoadLe32(slots_ + 4 * (used_ % kSlots));
    ++used_;
    return value;
  }

  const uint8_t* slots_;
  size_t used_ = 0;
};

bool HasLongDigitRun(const std::string& format) {
  size_t run = 0;
  for (char c : format) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run > 4) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 * kSlots) return 0;
  std::string format(reinterpret_cast<const char*>(data) + 4 * kSlots, size - 4 * kSlots);
  format = format.c_str();  // up to the first NUL
  if (HasLongDigitRun(format)) return 0;

  DString apart;
  SlotArguments first(data);
  int32_t length = FormatFrom(apart, format.c_str(), first);
  if (length < apart.Length()) __builtin_trap();

  // The same format read from the target itself gives the same bytes.
  DString target(format.c_str());
  SlotArguments second(data);
  int32_t again = FormatFrom(target, target.Text(), second);
  if (again != length ||
      std::memcmp(apart.Text(), target.Text(), static_cast<size_t>(length)) != 0) {
    __builtin_trap();
  }
  return 0;
}
