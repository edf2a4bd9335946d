// The environment variables that name the library's files or change what it does. A process that
// runs with more privilege than the one that started it (set-user-ID, set-group-ID, file
// capabilities) must not let its caller choose them, so they are read with secure_getenv.
#pragma once

// The value of `name`, or null when it is unset, empty, or ignored because the process runs with
// more privilege than its caller; an ignored variable is reported once through the diagnostics
// sink.
const char* SettingFromEnvironment(const char* name);
