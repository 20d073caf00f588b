/*
 * Builds each message in shared static buffers, writes it out and, when asked, ends the program.
 * trace() and traceInCategory() differ only in the category they hand to vtrace(), which drops the
 * message if category or level is zero. The level bit of value 1 lets text reach standard output,
 * and that of value 4 lets doBreak take effect; the debug channel needs neither. A registered
 * error function can call off the break, and only then is the result false.
 */
#include "GEBase/Trace.h"

#include "GEBase/Assert.h"
#include "deviceplatform/Kernel.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace {
unsigned trace_level = 0xFFFFFFFFu;
unsigned trace_category = 0xFFFFFFFFu;
TraceErrorFunc error_proc = nullptr;

char TextureBuffer1[1024];
char TextureBuffer2[1024];
char TextureBuffer3[4096];

// The loading worker traces too: one caller at a time owns the buffers. The
// lock is recursive so an error function that traces does not deadlock.
std::recursive_mutex& traceLock() {
  static std::recursive_mutex m;
  return m;
}

Orvane::Tessel::CDebugHub& debugChannel() {
  static Orvane::Tessel::CDebugHub hub(257);
  return hub;
}
}  // namespace

void geAssertFail(const char* expr, const char* file, int line) {
  // Written straight to stderr, not through trace(), so an assertion that fails inside vtrace()
  // does not enter it again.
  std::fprintf(stderr, "%s(%d): assertion failed: %s\n", file ? file : "?", line, expr);
  std::fflush(stderr);
  std::abort();
}

namespace {
bool vtrace(unsigned category, const char* file, unsigned line, bool doBreak, bool useErrorFunc, bool toDebugOut,
            const char* format, va_list args) {
  // The category is only compared with zero; no mask is applied. A dropped message also skips the
  // break.
  if (category == 0 || trace_level == 0) return true;
  std::lock_guard<std::recursive_mutex> lock(traceLock());
  TextureBuffer1[0] = TextureBuffer2[0] = TextureBuffer3[0] = '\0';

  if (file) {
    int l1 = std::snprintf(TextureBuffer1, sizeof(TextureBuffer1), "%s(%d):", file, (int)line);
    GE_ASSERT_MSG(l1 >= 0 && l1 < 1024, "l1 < 1024", "Trace", 107);
    int l2 = std::vsnprintf(TextureBuffer2, sizeof(TextureBuffer2), format, args);
    if (l2 < 0) l2 = 0;
    // vsnprintf() returns the length the whole text would have had: a message of 3000 characters
    // was cut to 1023, so the count is cut to match.
    if (l2 > 1023) l2 = 1023;
    GE_ASSERT_MSG(l1 + l2 + 2 <= (int)sizeof(TextureBuffer3), "l1 + l2 + 2 <= sizeof(TextureBuffer3)",
                  "Trace", 110);
    std::snprintf(TextureBuffer3, sizeof(TextureBuffer3), "%s %s\n", TextureBuffer1, TextureBuffer2);
  } else {
    // Without a file name the text goes out as given, with no newline added, cut at 1023
    // characters.
    std::vsnprintf(TextureBuffer3, 1024, format, args);
  }

  if (toDebugOut) {
    debugChannel().DebugOut(3, "%s", TextureBuffer3);
  } else if (trace_level & 1u) {
    std::fputs(TextureBuffer3, stdout);
    std::fflush(stdout);
  }

  if (!(trace_level & 4u) || !doBreak) return true;
  if (useErrorFunc && error_proc) {
    // The error function may trace in its turn, which overwrites the buffers under the recursive
    // lock, so it gets a copy.
    std::string copy(TextureBuffer3);
    if (error_proc(copy.c_str())) return false;
  }
  breakPoint();
}
}  // namespace

bool trace(const char* file, unsigned line, bool doBreak, bool useErrorFunc, bool toDebugOut,
           const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool result = vtrace(trace_category, file, line, doBreak, useErrorFunc, toDebugOut, format, args);
  va_end(args);
  return result;
}

bool traceInCategory(unsigned category, const char* file, unsigned line, bool doBreak, bool useErrorFunc,
                     bool toDebugOut, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool result = vtrace(category, file, line, doBreak, useErrorFunc, toDebugOut, format, args);
  va_end(args);
  return result;
}

void setTraceLevel(unsigned level) { trace_level = level; }
unsigned getTraceLevel() { return trace_level; }
void setTraceCategory(unsigned category) { trace_category = category; }
unsigned getTraceCategory() { return trace_category; }
unsigned getTraceCategoryMask() { return 0xFFFFFFFFu; }
void registerErrorFunc(TraceErrorFunc func) { error_proc = func; }

void breakPoint() {
  std::fputs("debug breakPoint hited!\n", stdout);
  // abort() need not flush open streams, so without this the line could be lost.
  std::fflush(stdout);
  std::abort();
}
void breakToNoDebugger() { breakPoint(); }
void breakToDebugger() {}
bool isDebuggerPresent() { return false; }

// Nested guards unwind in reverse order, each putting back the category it found.
TraceCategoryGuard::TraceCategoryGuard(unsigned category) : mSaved(getTraceCategory()) {
  setTraceCategory(category);
}
TraceCategoryGuard::~TraceCategoryGuard() { setTraceCategory(mSaved); }
