// The library's indexed container of element pointers (`VectorI`, the typed `Vector<T>`): it
// allocates its elements, owns them when asked, and ends every misuse in a fatal report whose
// numbers are count, offending slot, capacity and growBy. Code page records and string lists both
// live in it, so its limits are the same for every element type.
#pragma once

#include <cstdint>
#include <new>

#include "runtime/fatal_report.h"

// Fatal report codes of the container.
inline constexpr int32_t kVectorFixedCapacity = 6;
inline constexpr int32_t kVectorIndexOutOfRange = 7;
inline constexpr int32_t kVectorEmptySlot = 8;
inline constexpr int32_t kVectorInsertBadSlot = 12;
inline constexpr int32_t kVectorAddNewBadSlot = 13;
inline constexpr int32_t kVectorNullElement = 16;

// The untyped part: the slot array and its bookkeeping. Every index an operation takes is first
// reduced by firstIndex (always 0 here) to give a slot number.
class VectorI {
 public:
  // `count` 0; with a nonzero initial capacity, that many null slots. growBy 0 fixes the capacity.
  VectorI(int32_t initialCapacity, int32_t growBy, bool ownsElements);
  VectorI(const VectorI&) = delete;
  VectorI& operator=(const VectorI&) = delete;
  // Frees the slot array; elements are released by the typed destructor before this runs.
  virtual ~VectorI();

  int32_t Count() const { return count_; }
  int32_t FirstIndex() const { return firstIndex_; }
  int32_t Capacity() const { return capacity_; }
  int32_t GrowBy() const { return growBy_; }
  bool OwnsElements() const { return ownsElements_; }

  // True when the index names a slot in use that holds an element.
  bool IsValid(int32_t index) const;
  // Adds n null slots at the end. Beyond the capacity: report 6 when growBy is 0, else the array
  // is reallocated to new count + 2 + growBy slots. Nothing changes when it reports; n <= 0 does
  // nothing.
  void Grow(int32_t n);

 protected:
  // The element at `index`: report 7 outside [0, count), report 8 for an empty slot.
  void* ElementAt(int32_t index) const;
  // The slot an insertion at `position` fills (the end for a negative position); `report` when
  // that slot lies below 0 or beyond the count. Checked before anything changes.
  int32_t InsertionSlot(int32_t position, int32_t report) const;
  // Grows by one and moves the pointers from `slot` up to make room for `element`.
  void PlaceAt(int32_t slot, void* element);
  // Takes the element out of `slot` (which must be in use), closing the gap; returns it.
  void* TakeSlot(int32_t slot);
  // The slot holding exactly this pointer, or -1.
  int32_t SlotOf(const void* element) const;
  // Nulls every slot, frees the array, count and capacity 0; a growBy below 1 takes the old
  // capacity so the container can still hold what it held.
  void ReleaseSlots();
  // Called after every change of the slots, so a derived class can drop what it derived from
  // them.
  virtual void SlotsChanged() {}

  [[noreturn]] void Report(int32_t code, int32_t slot) const;

  void** slots_ = nullptr;

 private:
  bool ownsElements_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t growBy_;
  int32_t firstIndex_ = 0;
};

// The typed container: allocates value-initialised elements (zeroed records, empty strings),
// copies elements on Insert and deletes them when it owns them.
template <class T>
class Vector : public VectorI {
 public:
  Vector(int32_t initialCapacity, int32_t growBy, bool ownsElements)
      : VectorI(initialCapacity, growBy, ownsElements) {}
  ~Vector() override { Clear(OwnsElements()); }

  T& At(int32_t index) const { return *static_cast<T*>(ElementAt(index)); }

  // A new element at `position` (the end when negative). A position below the first index
  // reports 13, one beyond the count too, before anything changes.
  T& AddNew(int32_t position) {
    int32_t slot = InsertionSlot(position, kVectorAddNewBadSlot);
    return *Place(slot, new (std::nothrow) T());
  }

  // A copy of `element` at `position`; returns its slot. A null element reports 16 (with the
  // position as passed), a bad position 12, both before anything changes.
  virtual int32_t Insert(const T* element, int32_t position) {
    if (element == nullptr) Report(kVectorNullElement, position);
    int32_t slot = InsertionSlot(position, kVectorInsertBadSlot);
    Place(slot, new (std::nothrow) T(*element));
    return slot;
  }

  // Removes the element at `index`, deleting it when owned. An index outside the slots in use
  // (a negative one included, as Find-style results give -1) does nothing.
  void RemoveAt(int32_t index) {
    int32_t slot = index - FirstIndex();
    if (slot < 0 || slot >= Count()) return;
    Release(static_cast<T*>(TakeSlot(slot)));
  }

  // Removes this very element; false when the container does not hold it.
  bool Remove(const T* element) {
    int32_t slot = SlotOf(element);
    if (slot < 0) return false;
    Release(static_cast<T*>(TakeSlot(slot)));
    return true;
  }

  // Empties the container, deleting the elements when asked.
  void Clear(bool deleteElements) {
    if (deleteElements) {
      for (int32_t slot = 0; slot < Count(); ++slot) delete static_cast<T*>(slots_[slot]);
    }
    ReleaseSlots();
  }

 private:
  T* Place(int32_t slot, T* element) {
    CheckAllocation(element, static_cast<int32_t>(sizeof(T)), 1);
    try {
      PlaceAt(slot, element);
    } catch (...) {
      delete element;
      throw;
    }
    return element;
  }

  void Release(T* element) {
    if (OwnsElements()) delete element;
  }
};
