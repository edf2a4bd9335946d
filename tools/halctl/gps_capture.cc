// The capture's source keeps its body filter with it, so a capture played again is filtered from
// its first line again; looping rewinds the descriptor, so a long capture never sits in memory.
#include "tools/halctl/gps_capture.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "tools/halctl/gps_stream.h"

ReplaySource CaptureSource(const CommandInput& capture, bool loop) {
  struct Pass {
    CaptureBodyFilter body;
    bool gaveBytes = false;
  };
  auto pass = std::make_shared<Pass>();
  return [&capture, loop, pass](char* buffer, size_t size) -> Result<size_t> {
    for (;;) {
      Result<size_t> got = ReadSome(capture.fd(), capture.name(), buffer, size);
      if (!got) return got;
      if (*got == 0) {
        if (!loop || !pass->gaveBytes) return got;
        if (lseek(capture.fd(), 0, SEEK_SET) != 0) return SystemFailure(capture.name(), errno);
        *pass = Pass{};
        continue;
      }
      std::string_view kept = pass->body.Pass(std::string_view(buffer, *got));
      if (kept.empty()) continue;
      pass->gaveBytes = true;
      std::memmove(buffer, kept.data(), kept.size());
      return kept.size();
    }
  };
}

std::string LoopProblem(const CommandInput& capture) {
  if (lseek(capture.fd(), 0, SEEK_CUR) >= 0) return {};
  return capture.name() + ": cannot be played again from its start (not a regular file)";
}
