// Tests of the result type: the void form, the code and errno carried through propagation, and the
// debug build's stop on reading what a result does not hold.
#include "runtime/result.h"

#include <cerrno>
#include <string>

#include "testing/test_support.h"

namespace {

Result<int> Parse(const std::string& text) {
  if (text.empty()) return Failure{"empty", ErrorCode::kInvalidInput};
  if (text == "io") return Failure{"disk: Input/output error", ErrorCode::kSystem, EIO};
  return static_cast<int>(text.size());
}

// Passes any failure of Parse on unchanged, as a result of another type.
Result<void> Check(const std::string& text) {
  Result<int> parsed = Parse(text);
  if (!parsed) return parsed.failure();
  return {};
}

TEST(Result, ValueAndVoidSuccess) {
  Result<int> parsed = Parse("abc");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed, 3);
  EXPECT_EQ(parsed.code(), ErrorCode::kNone);
  EXPECT_EQ(parsed.error(), "");

  Result<void> checked = Check("abc");
  EXPECT_TRUE(checked);
  EXPECT_EQ(checked.code(), ErrorCode::kNone);
  EXPECT_EQ(checked.systemError(), 0);
}

TEST(Result, PropagationKeepsMessageCodeAndErrno) {
  struct Case {
    std::string input;
    std::string message;
    ErrorCode code;
    int systemError;
  };
  for (const Case& c : {Case{"", "empty", ErrorCode::kInvalidInput, 0},
                        Case{"io", "disk: Input/output error", ErrorCode::kSystem, EIO}}) {
    SCOPED_TRACE(c.input);
    Result<void> checked = Check(c.input);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), c.message);
    EXPECT_EQ(checked.code(), c.code);
    EXPECT_EQ(checked.systemError(), c.systemError);
    // Once more, into a result that holds a value.
    Result<std::string> again = checked.failure();
    EXPECT_EQ(again.code(), c.code);
    EXPECT_EQ(again.systemError(), c.systemError);
    // Told in other words, with context added.
    Result<void> retold = checked.failure("while checking: " + checked.error());
    EXPECT_EQ(retold.error(), "while checking: " + c.message);
    EXPECT_EQ(retold.code(), c.code);
    EXPECT_EQ(retold.systemError(), c.systemError);
  }
}

TEST(Result, AFailureIsNeverASuccess) {
  Result<void> plain = Failure{"no reason given"};
  EXPECT_FALSE(plain);
  EXPECT_EQ(plain.code(), ErrorCode::kFailed);
  // A failure built with the success code still fails.
  Result<int> odd = Failure{"odd", ErrorCode::kNone};
  EXPECT_FALSE(odd);
  EXPECT_EQ(odd.code(), ErrorCode::kFailed);
}

TEST(ResultDeathTest, DebugBuildStopsOnWrongAccess) {
  if (!kResultAccessChecked) GTEST_SKIP() << "the access check is off where NDEBUG is defined";
  Result<std::string> failed = Failure{"no such key"};
  EXPECT_DEATH((void)*failed, "value of a failed Result.*no such key");
  EXPECT_DEATH((void)failed->size(), "value of a failed Result");
  const Result<std::string>& constFailed = failed;
  EXPECT_DEATH((void)*constFailed, "value of a failed Result");
  Result<void> success;
  EXPECT_DEATH((void)success.failure(), "failure\\(\\) of a successful Result");
}

}  // namespace
