// A capture file's receiver bytes as a replay's source: read a piece at a time through the checked
// input reader, without the leading '#' comment lines, and, when asked, played again from its
// start each time it ends, as a receiver on a drive that repeats.
#pragma once

#include "tools/halctl/command_input.h"
#include "tools/halctl/gps_replay.h"

// The source of `capture`'s receiver bytes. With `loop` it starts over at its end; a capture with
// no receiver bytes still ends. `capture` must outlive the source.
ReplaySource CaptureSource(const CommandInput& capture, bool loop);

// Why `capture` cannot be played again from its start (a pipe or a terminal), or nothing.
std::string LoopProblem(const CommandInput& capture);
