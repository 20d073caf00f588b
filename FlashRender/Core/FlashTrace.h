#pragma once
// Traces of the animation engine, in every category. The category goes with
// the message rather than through the process-wide setting, so scene files
// loading on the loader's worker never change what the main thread's traces see.
#include "GEBase/Trace.h"

#define FLASH_TRACE(source, ...) ::traceInCategory(0xFFFFFFFFu, (source), __LINE__, false, false, false, __VA_ARGS__)
