#pragma once
// The engine's one diagnostic channel: "file(line): message" lines filtered by a
// process-wide level and category, written to standard output or the device's
// debug channel, with an optional stop on flagged errors.

using TraceErrorFunc = bool (*)(const char* line);

bool trace(const char* file, unsigned line, bool doBreak, bool useErrorFunc, bool toDebugOut,
           const char* format, ...) __attribute__((format(printf, 6, 7)));

// The same with the category passed along instead of the process-wide one,
// for threads that must not change what the main thread's traces see.
bool traceInCategory(unsigned category, const char* file, unsigned line, bool doBreak, bool useErrorFunc,
                     bool toDebugOut, const char* format, ...) __attribute__((format(printf, 7, 8)));

void setTraceLevel(unsigned level);
unsigned getTraceLevel();
void setTraceCategory(unsigned category);
unsigned getTraceCategory();
unsigned getTraceCategoryMask();
void registerErrorFunc(TraceErrorFunc func);

[[noreturn]] void breakPoint();
[[noreturn]] void breakToNoDebugger();
void breakToDebugger();
bool isDebuggerPresent();

// Sets a trace category for the life of a scope and restores the previous one
// on every way out, exceptions included.
class TraceCategoryGuard {
public:
  explicit TraceCategoryGuard(unsigned category);
  ~TraceCategoryGuard();
  TraceCategoryGuard(const TraceCategoryGuard&) = delete;
  TraceCategoryGuard& operator=(const TraceCategoryGuard&) = delete;

private:
  unsigned mSaved;
};

// The usual call: category scope 0xFFFFFFFF, no break, console output.
#define GE_TRACE(file, ...)                                     \
  do {                                                          \
    TraceCategoryGuard geTraceGuard_(0xFFFFFFFFu);              \
    trace((file), __LINE__, false, false, false, __VA_ARGS__);  \
  } while (0)
