// The body a TThreadZNT's Run dispatches to, found on the calling thread while the object is
// whole, so a thread can later run it whatever has become of the object's table by then. Only
// the Itanium C++ ABI says where that entry lies; derived_body.cc refuses any other at compile
// time.
#pragma once

class TThreadZNT;

// Runs the body on `thread`, the TThreadZNT part of its object (the entry adjusts to the whole
// object where that part is not first in it).
using ThreadBody = void (*)(TThreadZNT* thread);

// The entry Run of `thread` dispatches to now.
ThreadBody DerivedBodyOf(TThreadZNT* thread);
