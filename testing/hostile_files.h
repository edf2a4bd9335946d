// Files that are not what they seem, made for one test in a folder of their own: what every reader
// of a named file must refuse, or see through, without hanging, exhausting memory or changing it.
// One fixture serves the readers of profiles, state files, keys and a tool's inputs alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "testing/test_support.h"

class HostileFiles {
 public:
  // Past every reader's bound, and sparse, so it costs no disk.
  static constexpr uint64_t kHugeSize = uint64_t{64} << 20;
  // A character device that is always there (but not in the test's folder).
  static constexpr std::string_view kNullDevice = "/dev/null";

  // Makes them all; `content` is what the regular file, and so the link to it, holds.
  explicit HostileFiles(std::string_view content = "");

  const std::string& folder() const { return folder_.path(); }

  std::string regular;    // a regular file holding `content`
  std::string link;       // a symbolic link to `regular`
  std::string dangling;   // a symbolic link to nothing
  std::string directory;  // an empty folder
  std::string fifo;       // a named pipe nobody writes to
  std::string device;     // a null character device in the folder; empty unless the test is root
  std::string huge;       // a regular file of kHugeSize bytes of zeros
  std::string missing;    // a name nothing stands behind, in an existing folder

 private:
  TempDir folder_;
};
