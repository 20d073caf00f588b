#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"

// The book's ten callbacks are registered here once the book engine is part
// of the title; until then the frame runs with none, and draws a cleared screen.
long appInitHook() { return 0; }
