// The library-wide objects as the start-up left them at load (this program links the objects,
// so the start-up ran before main).
#include <gtest/gtest.h>

#include "codepage/code_page_table.h"
#include "hal/startup.h"
#include "platform/ce/threads.h"
#include "serial/rscom.h"
#include "serial/virtual_input.h"
#include "threads/owner.h"

namespace {

TEST(StartupObjects, AreBuiltAsTheStartUpLeavesThem) {
  EXPECT_TRUE(StartupSucceeded());
  ASSERT_NE(g_codePages, nullptr);
  EXPECT_EQ(g_codePages->Count(), 0);
  EXPECT_EQ(g_codePages->Find(kCodePageUtf8), -1);
  EXPECT_EQ(FindCodePageRecord(g_codePages, kCodePageUtf8), nullptr);
  ASSERT_TRUE(g_serialError.built());
  EXPECT_EQ(g_serialError.Get().code(), 99u);
  EXPECT_TRUE(g_serialError.Get().message().IsEmpty());
  EXPECT_EQ(g_serialError.Get().systemError(), 0u);
  EXPECT_FALSE(g_virtualInputText.Get().HasStorage());
  EXPECT_EQ(g_ownerValue, ce::ProcessOwnerValue(8, 0, 0, 0));

  TRscombase channel;
  ASSERT_TRUE(channel.Open(TRscombase::kVirtualPort, 0, true));
  DString out;
  EXPECT_EQ(channel.Read(0, out, -1, true), 0);
}

}  // namespace
