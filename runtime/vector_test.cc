// Tests of the shared container: growth, insertion and removal, ownership and its reports.
#include "runtime/vector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts live elements, so ownership shows in the tests.
struct Tracked {
  // One counter is shared by every instance, and both constructors raise it. Assignment leaves it
  // alone because it creates no object.
  static inline int live = 0;
  int value = 0;
  Tracked() { ++live; }
  Tracked(const Tracked& other) : value(other.value) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { --live; }
};

// A container report arrives here as a thrown char*. Its text is copied into a std::string, so
// tests can compare the whole report, and a call that returns normally stays distinguishable.
template <class Operation>
std::string ReportOf(Operation operation) {
  try {
    operation();
  } catch (char* report) {
    return report;
  }
  return "no report";
}

class VectorTest : public ::testing::Test {
 protected:
  void SetUp() override { Tracked::live = 0; }
  // Runs after the test body's locals are gone, so a positive count means a leaked element and a
  // negative one a double delete.
  void TearDown() override { EXPECT_EQ(Tracked::live, 0); }

  static void Fill(Vector<Tracked>& vector, std::initializer_list<int> values) {
    for (int value : values) vector.AddNew(-1).value = value;
  }
  // Joins the values without separators, so tests keep to single digits. At reports on an empty
  // slot, so this suits only containers without null slots.
  static std::string Values(const Vector<Tracked>& vector) {
    std::string text;
    for (int32_t i = 0; i < vector.Count(); ++i) text += std::to_string(vector.At(i).value);
    return text;
  }
};

TEST_F(VectorTest, GrowsToNewCountPlusTwoPlusGrowBy) {
  Vector<Tracked> vector(0, 10, true);
  vector.Grow(1);
  EXPECT_EQ(vector.Count(), 1);
  // New count 1 + 2 + growBy 10 = 13 slots.
  EXPECT_EQ(vector.Capacity(), 13);
  EXPECT_FALSE(vector.IsValid(0));  // grown slots are empty
  EXPECT_EQ(ReportOf([&] { vector.At(0); }), "QKDerr:8--1,0,13,10");
}

TEST_F(VectorTest, FixedCapacityReportsSixWithTheRequestedGrowth) {
  Vector<Tracked> vector(2, 0, true);
  Fill(vector, {1, 2});
  // The second number is the requested growth, 1, not a slot. The element was already allocated
  // when PlaceAt reported; Place deletes it, which TearDown confirms.
  EXPECT_EQ(ReportOf([&] { vector.AddNew(-1); }), "QKDerr:6--2,1,2,0");
  EXPECT_EQ(Values(vector), "12");
}

TEST_F(VectorTest, AtOutsideTheSlotsInUseReportsSeven) {
  Vector<Tracked> vector(0, 10, true);
  Fill(vector, {1, 2, 3});
  EXPECT_EQ(ReportOf([&] { vector.At(3); }), "QKDerr:7--3,3,13,10");
  EXPECT_EQ(ReportOf([&] { vector.At(-1); }), "QKDerr:7--3,-1,13,10");
  EXPECT_TRUE(vector.IsValid(2));
  EXPECT_FALSE(vector.IsValid(3));
  EXPECT_FALSE(vector.IsValid(-1));
}

TEST_F(VectorTest, AddNewAndInsertPlaceAtAPositionOrAtTheEnd) {
  Vector<Tracked> vector(0, 10, true);
  Fill(vector, {1, 3});
  // Inserting before slot 1 turns "13" into "123". The copies of `four` then go to the end as 4
  // and to the front as 0.
  vector.AddNew(1).value = 2;
  Tracked four;
  four.value = 4;
  EXPECT_EQ(vector.Insert(&four, -1), 3);
  four.value = 0;
  EXPECT_EQ(vector.Insert(&four, 0), 0);
  EXPECT_EQ(Values(vector), "01234");
  EXPECT_NE(&vector.At(4), &four);  // a copy
}

TEST_F(VectorTest, BadInsertionsReportBeforeAnythingChanges) {
  Vector<Tracked> vector(0, 10, true);
  Fill(vector, {1, 2});
  Tracked element;
  EXPECT_EQ(ReportOf([&] { vector.AddNew(3); }), "QKDerr:13--2,3,13,10");
  EXPECT_EQ(ReportOf([&] { vector.Insert(&element, 5); }), "QKDerr:12--2,5,13,10");
  // The null check comes before the position check, so this gives 16 although position 7 is also
  // out of range.
  EXPECT_EQ(ReportOf([&] { vector.Insert(nullptr, 7); }), "QKDerr:16--2,7,13,10");
  EXPECT_EQ(vector.Count(), 2);
  EXPECT_EQ(Values(vector), "12");
  // Two held elements plus the local `element`; the refused calls left none behind.
  EXPECT_EQ(Tracked::live, 3);
}

TEST_F(VectorTest, RemoveAtDeletesOwnedElementsAndIgnoresIndexesOutsideTheSlots) {
  Vector<Tracked> vector(0, 10, true);
  Fill(vector, {1, 2, 3, 4});
  vector.RemoveAt(1);
  EXPECT_EQ(Values(vector), "134");
  EXPECT_EQ(Tracked::live, 3);
  vector.RemoveAt(-1);  // what a failed search gives
  // Index 3 equals the count after the first removal, so it is just outside.
  vector.RemoveAt(3);
  EXPECT_EQ(Values(vector), "134");
  vector.RemoveAt(2);
  EXPECT_EQ(Values(vector), "13");
}

TEST_F(VectorTest, RemoveFindsTheElementByItsAddress) {
  Vector<Tracked> vector(0, 10, true);
  Fill(vector, {1, 2, 3});
  Tracked outsider;
  EXPECT_FALSE(vector.Remove(&outsider));
  EXPECT_TRUE(vector.Remove(&vector.At(0)));
  EXPECT_EQ(Values(vector), "23");
}

TEST_F(VectorTest, ANonOwningContainerLeavesItsElementsAlone) {
  Tracked* removed = nullptr;
  Tracked* held = nullptr;
  {
    Vector<Tracked> vector(0, 10, false);
    removed = &vector.AddNew(-1);
    // Only takes the pointer out of its slot. The test still owns the object and deletes it below,
    // as it does the one held when the container goes.
    vector.RemoveAt(0);
    EXPECT_EQ(Tracked::live, 1);
    held = &vector.AddNew(-1);
  }
  EXPECT_EQ(Tracked::live, 2);
  delete removed;
  delete held;
}

TEST_F(VectorTest, ClearOfAFixedContainerKeepsItsCapacityAsGrowBy) {
  Vector<Tracked> vector(5, 0, true);
  Fill(vector, {1, 2});
  vector.Clear(true);
  EXPECT_EQ(vector.Count(), 0);
  EXPECT_EQ(vector.Capacity(), 0);
  EXPECT_EQ(vector.GrowBy(), 5);
  // With growBy now 5, this reallocates to 1 + 2 + 5 = 8 slots; a growBy still 0 would report 6.
  Fill(vector, {7});  // it can grow again
  EXPECT_EQ(Values(vector), "7");
}

}  // namespace

namespace {

// The report names the device's slot size (4), whatever the host's pointer size.
TEST(VectorSlots, ASlotArrayThatCannotBeAllocatedReportsFifteenWithTheDevicesSlotSize) {
  // The constructor itself throws, so no vector exists and no destructor runs.
  EXPECT_EQ(ReportOf([] { Vector<Tracked> vector(INT32_MAX, 0, true); }),
            "QKDerr:15--4,2147483647,-1,-1");
}

}  // namespace
