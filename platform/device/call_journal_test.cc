// The call journal against the plain list of texts it replaced: the same entries in the same
// order through growth, the drop of the older half, the ring's wrap and clearing; and the text
// the conversion calls journal with their numbers.
#include "platform/device/call_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ce/code_page_conversion.h"
#include "platform/device/control.h"
#include "testing/test_support.h"

namespace {

// The journal as it was: a list of formatted texts that drops its older half when full.
struct ReferenceJournal {
  std::vector<std::string> texts;
  void Record(std::string text) {
    if (texts.size() >= sim::CallJournal::kLimit) {
      texts.erase(texts.begin(), texts.begin() + sim::CallJournal::kLimit / 2);
    }
    texts.push_back(std::move(text));
  }
};

TEST(CallJournal, HoldsWhatTheListOfTextsHeld) {
  sim::CallJournal journal;
  ReferenceJournal reference;
  // Numbered calls, text and numeric in turn, with clears before, inside and after the first
  // drop and after the ring has wrapped more than once.
  constexpr size_t kLimit = sim::CallJournal::kLimit;
  const std::vector<size_t> clearsAt = {0, 3, kLimit + 7, 4 * kLimit + 1};
  for (size_t call = 0; call < 6 * kLimit + 3; ++call) {
    if (std::find(clearsAt.begin(), clearsAt.end(), call) != clearsAt.end()) {
      journal.Clear();
      reference.texts.clear();
    }
    auto n = static_cast<int64_t>(call);
    if (call % 3 == 0) {
      journal.Record("Text", std::to_string(call) + ", x");
      reference.Record("Text(" + std::to_string(call) + ", x)");
    } else {
      journal.Record("Numbers", {n, -n, 0xFFFFFFFFll});
      reference.Record("Numbers(" + std::to_string(n) + ", " + std::to_string(-n) +
                       ", 4294967295)");
    }
    if (call % 997 == 0 || call % kLimit >= kLimit - 2 || call % kLimit <= 1) {
      ASSERT_EQ(journal.Texts(), reference.texts) << "after call " << call;
    }
  }
  EXPECT_EQ(journal.Texts(), reference.texts);
}

TEST(CallJournal, WritesNoNumbersAndTextsAsGiven) {
  sim::CallJournal journal;
  journal.Record("Empty", {});
  journal.Record("Blank", "");
  journal.Record("One", {-1});
  EXPECT_EQ(journal.Texts(), (std::vector<std::string>{"Empty()", "Blank()", "One(-1)"}));
}

class ConversionJournal : public DeviceTest {};

TEST_F(ConversionJournal, ShowsCodePageLengthAndSize) {
  sim::ClearJournal();
  char16_t units[8];
  char bytes[8];
  ce::MultiByteToWideChar(1252, 0, "abc", 3, units, 8);
  ce::MultiByteToWideChar(0, 0, "abc", -1, nullptr, 0);
  ce::WideCharToMultiByte(1251, 0, u"ab", 2, bytes, 8, nullptr, nullptr);
  ce::WideCharToMultiByte(1200, 0, u"ab", -1, bytes, 8, nullptr, nullptr);
  EXPECT_EQ(sim::Journal(), (std::vector<std::string>{
                                "MultiByteToWideChar(1252, 3, 8)",
                                "MultiByteToWideChar(0, -1, 0)",
                                "WideCharToMultiByte(1251, 2, 8)",
                                "WideCharToMultiByte(1200, -1, 8)",
                            }));
}

}  // namespace
