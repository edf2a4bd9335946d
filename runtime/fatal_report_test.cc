// Tests of the fatal report: its text, the handlers that catch it and reports raised in handlers.
#include "runtime/fatal_report.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <thread>

namespace {

std::string ReportOf(void (*raise)()) {
  try {
    raise();
  } catch (char* report) {
    return report;
  }
  return "no report";
}

TEST(FatalReport, FormatsTheLineAndThrowsItAsACharacterPointer) {
  EXPECT_EQ(ReportOf([] { FatalReport(7, "", 3, 5, 8, 4); }), "QKDerr:7--3,5,8,4");
  EXPECT_EQ(ReportOf([] { FatalReport(-1, "", 0, 0, 0, 0); }), "QKDerr:-1--0,0,0,0");
  EXPECT_EQ(
      ReportOf([] { FatalReport(INT32_MIN, "", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN); }),
      "QKDerr:-2147483648---2147483648,-2147483648,-2147483648,-2147483648");
}

TEST(FatalReport, HandlersForEveryCharacterAndUntypedPointerCatchIt) {
  EXPECT_THROW(FatalReport(6, "", 0, 0, 0, 0), char*);
  EXPECT_THROW(FatalReport(6, "", 0, 0, 0, 0), const char*);
  EXPECT_THROW(FatalReport(6, "", 0, 0, 0, 0), void*);
  EXPECT_THROW(FatalReport(6, "", 0, 0, 0, 0), const void*);
}

TEST(CheckAllocation, ReportsANullPointerAsCode15) {
  EXPECT_EQ(ReportOf([] { CheckAllocation(nullptr, 4, 10); }), "QKDerr:15--4,10,-1,-1");
  int object = 0;
  EXPECT_NO_THROW(CheckAllocation(&object, 4, 10));
}

}  // namespace

namespace {

// A report raised while a handler still holds an earlier one, on the same thread or another,
// leaves the earlier text as it was; so does keeping the report past its handler.
TEST(FatalReport, EachReportKeepsItsOwnText) {
  std::exception_ptr kept;
  try {
    FatalReport(7, "", 1, 2, 3, 4);
  } catch (const char* first) {
    EXPECT_EQ(ReportOf([] { FatalReport(8, "", 5, 6, 7, 8); }), "QKDerr:8--5,6,7,8");
    std::thread other(
        [] { EXPECT_EQ(ReportOf([] { FatalReport(6, "", 0, 0, 0, 0); }), "QKDerr:6--0,0,0,0"); });
    other.join();
    EXPECT_STREQ(first, "QKDerr:7--1,2,3,4");
    kept = std::current_exception();
  }
  EXPECT_EQ(ReportOf([] { FatalReport(12, "", 0, -1, 0, 10); }), "QKDerr:12--0,-1,0,10");
  try {
    std::rethrow_exception(kept);
  } catch (const void* again) {
    EXPECT_STREQ(static_cast<const char*>(again), "QKDerr:7--1,2,3,4");
  }
}

}  // namespace
