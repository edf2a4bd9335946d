// Tests of the errno translation table against its documented values.
#include "platform/ce/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/ce/last_error.h"

namespace {

// The documented table, so "lasterror= N" texts do not change under their readers.
TEST(SystemError, ErrnoValuesMapToTheDocumentedErrorNumbers) {
  struct Case {
    int error;
    ce::DWORD expected;
  } const kCases[] = {
      {0, 0},       {ENOENT, 2},       {ENXIO, 2},  {ENODEV, 2},   {ENOTDIR, 3},    {EACCES, 5},
      {EPERM, 5},   {EBUSY, 5},        {EBADF, 6},  {ENOMEM, 8},   {ENOTTY, 1},     {EINVAL, 87},
      {EINTR, 995}, {ETIMEDOUT, 1460}, {EIO, 1617}, {EPIPE, 1617}, {EOVERFLOW, 31}, {-1, 31},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ce::ErrorFromErrno(c.error), c.expected);
    ce::SetLastErrorFromErrno(c.error);
    EXPECT_EQ(ce::GetLastError(), c.expected);
  }
}

}  // namespace
