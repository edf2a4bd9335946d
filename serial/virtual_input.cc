#include "serial/virtual_input.h"

StaticObject<TCriticalSection> g_virtualInputLock;
StaticObject<DString> g_virtualInputText;
StaticObject<TXErrorRScom> g_serialError;
