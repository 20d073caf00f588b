#pragma once
// The time bound of a call into a script. The thread's processor clock is a
// system call: it is read once when a call starts, and again only when the
// cheap wall clock, looked at with every charge (the allocator's included,
// and the call of each engine function) and every kHookPeriod instructions,
// says the bound may be near. Since every function a script can reach is
// charged for its work before it runs (ScriptBounds.cpp), no call runs on
// long past the bound.
#include "GeneralLibrary/ScriptManager/ScriptStateLimits.h"

namespace scriptbox {

// The present time bound of a call, in milliseconds: the platform's
// setting, or kCallTimeBound when it gives none (or nonsense).
double callTimeBound();

namespace detail {

// Processor time the calling thread has spent in its own code, in
// milliseconds: a system call, counted in l->threadClockReads.
double threadMilliseconds(Limits* l);
// Time since some fixed moment, in milliseconds: read without a system call.
double wallMilliseconds();
// The clocks of a call that starts now, and its bound.
void startClocks(Limits* l);
// Whether the present call is past its time bound. `wall` is a reading of
// the wall clock just taken; when the thread's clock had to be read as
// well, `wall` is read again after it.
bool pastTimeBound(Limits* l, double& wall);
bool pastTimeBound(Limits* l);

}  // namespace detail
}  // namespace scriptbox
