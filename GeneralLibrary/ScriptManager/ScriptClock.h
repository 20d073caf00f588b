#pragma once
// The time bounds of a call into a script, and of the calls of one event
// together (EventCalls, ScriptBudget.h). The thread's processor clock is a
// system call: it is read once when a call starts, and again only when the
// cheap wall clock, looked at with every charge (the allocator's included,
// and the call of each engine function) and every kHookPeriod instructions,
// says a bound may be near. Since every function a script can reach is
// charged for its work before it runs (ScriptBounds.cpp), no call runs on
// long past its bound; and since each call of an event reads the thread's
// clock as it starts, the event's time counts every call, however short,
// whatever it did between two looks.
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
// The clocks of a call that starts now, and its bound; inside EventCalls,
// the event's start with its first call. Answers whether the event's time
// is spent already: the call's first look at the clock then stops it.
bool startClocks(Limits* l);
// Which time bound the present call is past: Stop::Time (its own),
// Stop::EventTime (its event's), or Stop::None. `wall` is a reading of the
// wall clock just taken; when the thread's clock had to be read as well,
// `wall` is read again after it.
Stop pastTimeBound(Limits* l, double& wall);
Stop pastTimeBound(Limits* l);

}  // namespace detail
}  // namespace scriptbox
