// The slot array of the indexed container. Every failure is checked before the array or the
// count changes, so a fatal report never leaves the container half-modified.
#include "runtime/vector.h"

#include <cstring>

namespace {

// Keeps an array of untyped pointers in which slots at or past the count stay null, so growing
// within the capacity exposes empty slots and not stale pointers. Callers' indexes are turned into
// slots by subtracting the first index, in 64 bits so that the subtraction cannot overflow.
// Insertion grows the array before shifting, removal shifts down and clears the freed end, and
// both then call SlotsChanged.
void** AllocateSlots(int64_t capacity) {
  if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(void*))) {
    CheckAllocation(nullptr, kReportedSlotSize, INT32_MAX);
  }
  auto* slots = new (std::nothrow) void*[static_cast<size_t>(capacity)]();
  // The report gives the device's slot size, so it reads the same on any host.
  CheckAllocation(slots, kReportedSlotSize, static_cast<int32_t>(capacity));
  return slots;
}

}  // namespace

VectorI::VectorI(int32_t initialCapacity, int32_t growBy, bool ownsElements)
    : ownsElements_(ownsElements), growBy_(growBy) {
  if (initialCapacity > 0) {
    slots_ = AllocateSlots(initialCapacity);
    capacity_ = initialCapacity;
  }
}

VectorI::~VectorI() {
  // Only the array is freed here; the elements it points to are not deleted.
  delete[] slots_;
}

bool VectorI::IsValid(int32_t index) const {
  int64_t slot = static_cast<int64_t>(index) - firstIndex_;
  return slot >= 0 && slot < count_ && slots_[slot] != nullptr;
}

void VectorI::Grow(int32_t n) {
  if (n <= 0) return;
  int64_t newCount = static_cast<int64_t>(count_) + n;
  if (newCount > capacity_) {
    if (growBy_ == 0) Report(kVectorFixedCapacity, n);
    // With 4 of 4 slots used and growBy_ 3, adding one gives 5 + 2 + 3 = 10 slots.
    int64_t newCapacity = newCount + 2 + growBy_;
    void** grown = AllocateSlots(newCapacity);
    if (count_ > 0) std::memcpy(grown, slots_, sizeof(void*) * static_cast<size_t>(count_));
    delete[] slots_;
    slots_ = grown;
    capacity_ = static_cast<int32_t>(newCapacity);
  }
  count_ = static_cast<int32_t>(newCount);
}

void* VectorI::ElementAt(int32_t index) const {
  int64_t slot = static_cast<int64_t>(index) - firstIndex_;
  if (slot < 0 || slot >= count_) Report(kVectorIndexOutOfRange, static_cast<int32_t>(slot));
  void* element = slots_[slot];
  if (element == nullptr) Report(kVectorEmptySlot, static_cast<int32_t>(slot));
  return element;
}

int32_t VectorI::InsertionSlot(int32_t position, int32_t report) const {
  // A negative position means append. A slot equal to the count is also accepted and appends too.
  if (position < 0) return count_;
  int64_t slot = static_cast<int64_t>(position) - firstIndex_;
  if (slot < 0 || slot > count_) Report(report, static_cast<int32_t>(slot));
  return static_cast<int32_t>(slot);
}

void VectorI::PlaceAt(int32_t slot, void* element) {
  int32_t oldCount = count_;
  Grow(1);
  // The old count is used because Grow has already raised count_; memmove is required as the
  // ranges overlap.
  std::memmove(slots_ + slot + 1, slots_ + slot,
               sizeof(void*) * static_cast<size_t>(oldCount - slot));
  slots_[slot] = element;
  SlotsChanged();
}

void* VectorI::TakeSlot(int32_t slot) {
  void* element = slots_[slot];
  std::memmove(slots_ + slot, slots_ + slot + 1,
               sizeof(void*) * static_cast<size_t>(count_ - slot - 1));
  --count_;
  slots_[count_] = nullptr;
  SlotsChanged();
  return element;
}

int32_t VectorI::SlotOf(const void* element) const {
  for (int32_t slot = 0; slot < count_; ++slot) {
    // Compares addresses, so a null argument finds the first empty slot. The result is a slot,
    // without the first index added.
    if (slots_[slot] == element) return slot;
  }
  return -1;
}

void VectorI::ReleaseSlots() {
  delete[] slots_;
  slots_ = nullptr;
  count_ = 0;
  // A fixed-capacity container would refuse to grow from zero slots, so its old capacity becomes
  // the growth step: after 8 slots, adding one element allocates 1 + 2 + 8 = 11.
  if (growBy_ < 1) growBy_ = capacity_;
  capacity_ = 0;
  SlotsChanged();
}

void VectorI::Report(int32_t code, int32_t slot) const {
  // For a refused growth, the slot field carries the number of slots asked for.
  FatalReport(code, "", count_, slot, capacity_, growBy_);
}
