// The library's start-up: at load it builds the library-wide objects in a fixed order, and
// registers each one's teardown right after building it, so the runtime runs the teardowns in
// reverse order at unload. Order: 1 the code page registry (empty), 2 the virtual input's lock,
// 3 the virtual input text, 4 the process-wide serial error (code 99), 5 the owner value;
// teardown: 4, 3, 2, then the registry, so an unloaded library leaves nothing behind.
#pragma once

// Whether every start-up step succeeded at load. A step that failed is kept inside the loader
// (a load never fails for it); its object stays unbuilt.
bool StartupSucceeded();
