/*
 * Tests a condition for a caller that goes on only when it holds; one process-wide flag decides
 * whether a failure raises an assertion or is traced and answered with false.
 */
#include "FlashRender/Core/FlashChecks.h"

#include "GEBase/Assert.h"
#include "GEBase/Trace.h"

namespace {
#ifdef NDEBUG
bool s_fatal = false;
#else
bool s_fatal = true;
#endif
}  // namespace

namespace FlashChecks {

bool IsFatal() { return s_fatal; }
void SetFatal(bool fatal) { s_fatal = fatal; }

bool Check(bool ok, const char* expression, const char* source, int line) {
  if (ok) return true;
  if (s_fatal) geAssertFail(expression, source, line);
  traceInCategory(0xFFFFFFFFu, source, (unsigned)line, false, false, false, "check failed, operation refused: %s",
                  expression);
  return false;
}

}  // namespace FlashChecks
