// The serial channel's process-wide objects, defined here once; the start-up builds them at load
// and tears them down at unload.
#include "serial/virtual_input.h"

StaticObject<TCriticalSection> g_virtualInputLock;
StaticObject<DString> g_virtualInputText;
StaticObject<TXErrorRScom> g_serialError;
