// Keeps every descriptor the library and its tools open off 0, 1 and 2. A process started with one
// of those closed hands that number to the next file opened, and whatever the process then writes
// to its standard output or error would land in that file (a lock, a state file). Every open goes
// through AboveStandardDescriptors, so the rule lives in one place.
#pragma once

// `fd` when it is above 2, or negative (a failed open's result passes through). A descriptor on 0,
// 1 or 2 is moved above 2, close-on-exec, and the low number is closed again; -1 with errno set
// when it cannot be moved (it is closed then too).
int AboveStandardDescriptors(int fd);
