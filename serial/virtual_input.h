// The process-wide objects of the serial channel: the text a program feeds to the virtual port,
// the lock that guards it, and a serial error object that lives from load to unload. The start-up
// builds them at load and tears them down at unload.
#pragma once

#include "runtime/static_object.h"
#include "serial/rscom_error.h"
#include "strings/dstring.h"
#include "threads/critical_section.h"

// The most text the virtual port holds unread: the channel's buffer size.
inline constexpr int32_t kVirtualInputLimit = 25500;

extern StaticObject<TCriticalSection> g_virtualInputLock;
extern StaticObject<DString> g_virtualInputText;
extern StaticObject<TXErrorRScom> g_serialError;
