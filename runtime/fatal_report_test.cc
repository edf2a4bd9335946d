#include "runtime/fatal_report.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(ReportOf([] { FatalReport(INT32_MIN, "", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN); }),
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
