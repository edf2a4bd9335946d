// The hostile files are made with the plain system calls, each checked, so a fixture that could
// not be made fails the test that asked for it rather than letting it pass on the wrong file.
#include "testing/hostile_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

HostileFiles::HostileFiles(std::string_view content) {
  // The folder is declared last, so it exists only by the time this body runs.
  regular = folder_.File("regular");
  link = folder_.File("link");
  dangling = folder_.File("dangling");
  directory = folder_.File("directory");
  fifo = folder_.File("fifo");
  huge = folder_.File("huge");
  missing = folder_.File("missing");
  int fd = open(regular.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0) << regular;
  EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
  EXPECT_EQ(symlink(regular.c_str(), link.c_str()), 0) << link;
  EXPECT_EQ(symlink(missing.c_str(), dangling.c_str()), 0) << dangling;
  EXPECT_EQ(mkdir(directory.c_str(), 0700), 0) << directory;
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
  fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0) << huge;
  EXPECT_EQ(ftruncate(fd, static_cast<off_t>(kHugeSize)), 0) << huge;
  close(fd);
  // Only root may make a device node; others test with kNullDevice where the path may be anywhere.
  std::string node = folder_.File("device");
  if (geteuid() == 0) {
    EXPECT_EQ(mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0) << node;
    device = node;
  }
}
