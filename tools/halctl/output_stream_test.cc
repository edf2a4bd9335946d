// halctl's standard output: held back in blocks for a pipe, written record by record on a
// terminal, and a failed write (a full disk, a reader that went away) kept and reported once.
#include "tools/halctl/output_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace {

// Whether `fd` has bytes to read right now.
bool Readable(int fd) {
  pollfd readable{fd, POLLIN, 0};
  // The zero timeout makes this a check that never waits. At the end of the input poll also
  // returns 1, which is why ReadAvailable stops on a read of 0.
  return poll(&readable, 1, 0) == 1;
}

std::string ReadAvailable(int fd) {
  std::string bytes;
  char buffer[65536];
  while (Readable(fd)) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

class Pipe {
 public:
  Pipe() {
    EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0);
    // One thread both writes and reads, so a block larger than the pipe's capacity would leave the
    // write waiting forever for a reader.
    fcntl(fds_[0], F_SETPIPE_SZ, 1 << 20);  // room for more than a block
  }
  ~Pipe() {
    CloseReader();
    close(fds_[1]);
  }
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }
  void CloseReader() {
    if (fds_[0] >= 0) close(fds_[0]);
    // The -1 keeps the destructor from closing the number a second time, when it may already
    // belong to another descriptor.
    fds_[0] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(OutputStream, APipeGetsWholeBlocks) {
  Pipe pipe;
  OutputStream stream(pipe.writer());
  const std::string record = "0123456789AB\n";
  size_t held = 0;
  // Stops one record short of a block: 5041 records of 13 bytes make 65533, and the next brings
  // 65546, past the 65536 that trigger a write.
  while (held + record.size() < OutputStream::kBlockSize) {
    stream.Write(record);
    stream.EndRecord();
    held += record.size();
  }
  EXPECT_FALSE(Readable(pipe.reader())) << "records written one by one";
  stream.Write(record);
  // The record that crosses the limit goes out with the rest, not cut at the block size.
  EXPECT_EQ(ReadAvailable(pipe.reader()).size(), held + record.size());
  stream.Write("tail");
  EXPECT_FALSE(Readable(pipe.reader()));
  EXPECT_TRUE(stream.Flush().ok());
  EXPECT_EQ(ReadAvailable(pipe.reader()), "tail");
}

TEST(OutputStream, ATerminalGetsEachRecordAsItEnds) {
  // A pseudo-terminal makes isatty true for the stream; its other end can be opened only after
  // grantpt and unlockpt.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  {
    OutputStream stream(terminal);
    stream.Write("nmea ok $GP*00");
    EXPECT_FALSE(Readable(master));
    stream.Write("\n");
    stream.EndRecord();
    pollfd readable{master, POLLIN, 0};
    EXPECT_EQ(poll(&readable, 1, 1000), 1);
    // Only the 14 characters before the line feed are compared, since a terminal may turn the line
    // feed into a carriage return and line feed.
    EXPECT_EQ(ReadAvailable(master).substr(0, 14), "nmea ok $GP*00");
  }
  close(terminal);
  close(master);
}

TEST(OutputStream, TheFirstFailedWriteIsKeptAndReported) {
  // By default the signal would end the process before write could return EPIPE.
  std::signal(SIGPIPE, SIG_IGN);  // as halctl does: a reader that went away is an error
  Pipe closed;
  closed.CloseReader();
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  struct Case {
    int fd;
    const char* message;
    int systemError;
  };
  const Case cases[] = {
      {full, "standard output: No space left on device", ENOSPC},
      {closed.writer(), "standard output: Broken pipe", EPIPE},
      {-1, "standard output: Bad file descriptor", EBADF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    OutputStream stream(c.fd);
    stream.Write("record\n");
    EXPECT_FALSE(stream.Failed()) << "held back, not written yet";
    Result<void> flushed = stream.Flush();
    EXPECT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error(), c.message);
    EXPECT_EQ(flushed.code(), ErrorCode::kSystem);
    EXPECT_EQ(flushed.systemError(), c.systemError);
    EXPECT_TRUE(stream.Failed());
    // A full block would normally be written at once; here Write drops it, and the second Flush
    // repeats the kept error.
    stream.Write(std::string(OutputStream::kBlockSize, 'x'));
    EXPECT_EQ(stream.Flush().error(), c.message);
  }
  close(full);
}

}  // namespace
