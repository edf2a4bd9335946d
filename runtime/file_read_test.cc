// Tests of the bounded file reader on files that are not what they seem.
#include "runtime/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testing/test_support.h"

namespace {

// Runs the bounded reader against real files made afresh for each test, and against /dev/null and
// /dev/zero. The fixture builds a folder holding one ordinary file and several odd ones, and the
// tests compare both the content and the exact message. The same path can be refused as kRegular
// and accepted as kInput, so the kind is part of each case. The bound is inclusive: 1024 bytes
// fit, 1025 do not.
constexpr size_t kLimit = 1024;

// One folder of files that are not what they seem, and one that is.
class NamedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    regular = folder.File("regular");
    WriteFile(regular, "key = value\n");
    huge = folder.File("huge");
    int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Extends the empty file to 1025 bytes, one past the bound, without writing any data.
    ASSERT_EQ(ftruncate(fd, kLimit + 1), 0);
    close(fd);
    fifo = folder.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    link = folder.File("link");
    ASSERT_EQ(symlink(regular.c_str(), link.c_str()), 0);
  }
  // O_TRUNC matters because a test rewrites the same file with other sizes. A failed ASSERT
  // returns from this helper only, so the caller runs on.
  static void WriteFile(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }

  TempDir folder;
  std::string regular, huge, fifo, link;
};

TEST_F(NamedFiles, EachKindOfFileGetsItsOwnAnswer) {
  struct Case {
    std::string path;
    FileKind kind;
    std::string expected;  // the content, or the message
    bool ok;
  };
  const Case cases[] = {
      {regular, FileKind::kRegular, "key = value\n", true},
      {link, FileKind::kRegular, "key = value\n", true},
      {folder.path(), FileKind::kRegular, folder.path() + ": is a directory", false},
      {folder.path(), FileKind::kInput, folder.path() + ": is a directory", false},
      {fifo, FileKind::kRegular, fifo + ": not a regular file", false},
      {"/dev/null", FileKind::kRegular, "/dev/null: not a regular file", false},
      {"/dev/null", FileKind::kInput, "", true},
      {"/dev/zero", FileKind::kRegular, "/dev/zero: not a regular file", false},
      {huge, FileKind::kRegular, huge + ": too large (over 1024 bytes)", false},
      {folder.File("missing"), FileKind::kRegular,
       folder.File("missing") + ": No such file or directory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<std::string> read = ReadWholeFile(c.path, kLimit, c.kind);
    // Must stop the test on a mismatch: the next line dereferences the result when success is
    // expected, and a debug build aborts on the value of a failed one.
    ASSERT_EQ(read.ok(), c.ok) << read.error();
    EXPECT_EQ(c.ok ? *read : read.error(), c.expected);
  }
}

TEST_F(NamedFiles, AnInputWithoutEndStopsAtTheBound) {
  // /dev/zero never reports an end, so this call returns only because the reader gives up past the
  // bound.
  Result<std::string> read = ReadWholeFile("/dev/zero", kLimit, FileKind::kInput);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "/dev/zero: too large (over 1024 bytes)");
}

TEST_F(NamedFiles, ReadingIntoABufferTakesAnExactFitAndRefusesOneByteMore) {
  struct Case {
    size_t size;
    bool fits;
  };
  for (const Case& c : {Case{0, true}, Case{kLimit, true}, Case{kLimit + 1, false}}) {
    SCOPED_TRACE(c.size);
    WriteFile(regular, std::string(c.size, 'k'));
    Result<FileDescriptor> file = OpenForReading(regular, FileKind::kRegular);
    ASSERT_TRUE(file.ok()) << file.error();
    // Holds exactly the bound with no room for a terminator, so the text below is built from the
    // returned count.
    char buffer[kLimit];
    Result<size_t> read = ReadWholeInto(file->get(), regular, buffer, sizeof buffer);
    ASSERT_EQ(read.ok(), c.fits) << read.error();
    if (c.fits) {
      EXPECT_EQ(std::string(buffer, *read), std::string(c.size, 'k'));
    } else {
      EXPECT_EQ(read.error(), regular + ": too large (over 1024 bytes)");
    }
  }
}

TEST_F(NamedFiles, AFifoAsInputIsReadWhenItsWriterComes) {
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // Blocks until the parent opens the fifo for reading, so neither side needs to start first.
    int fd = open(fifo.c_str(), O_WRONLY);
    ssize_t put = write(fd, "through a pipe", 14);
    // Leaves without unwinding or exit handlers, so the child never runs the fixture's clean-up or
    // the remaining tests.
    _exit(put == 14 ? 0 : 1);
  }
  Result<std::string> read = ReadWholeFile(fifo, kLimit, FileKind::kInput);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, "through a pipe");
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(status, 0);
}

TEST_F(NamedFiles, AnOpenDirectoryIsRefusedAsInput) {
  Result<FileDescriptor> opened = OpenForReading(folder.path(), FileKind::kInput);
  ASSERT_FALSE(opened.ok());
  // Opened directly, since OpenForReading refuses a directory; this reaches CheckInput with a
  // descriptor that is already open.
  int fd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  FileDescriptor directory(fd);
  Result<void> checked = CheckInput(directory.get(), "standard input");
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "standard input: is a directory");
}

}  // namespace
