// The gps serve command's work: a capture played at a receiver's pace into a pseudo-terminal that
// applications open as a COM port of the simulated device, so a navigator runs on a recorded drive.
#pragma once

#include <cstdint>
#include <string>

#include "tools/halctl/output.h"

struct ServeOptions {
  std::string replay;
  // The receiver's line speed; the pace is a tenth of it in bytes a second (8N1 framing).
  long long baud = 9600;
  long long rate = 0;  // bytes a second; 0: the pace of `baud`
  bool loop = false;
  uint32_t comNumber = 0;  // the COM port shared through the state file; 0: none
};

// Serves until SIGINT or SIGTERM; the exit code.
int ServeReplay(const ServeOptions& options, const Output& out);
