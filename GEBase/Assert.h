#pragma once
// Argument and state errors are fatal: report expression, source path and
// line, then stop. Run-time failures are returned, never asserted.

[[noreturn]] void geAssertFail(const char* expr, const char* file, int line);

#define GE_ASSERT_AT(expr, file, line) \
  do { if (!(expr)) ::geAssertFail(#expr, (file), (line)); } while (0)
#define GE_ASSERT(expr) GE_ASSERT_AT(expr, __FILE__, __LINE__)
// Same check, reporting a message text in place of the expression.
#define GE_ASSERT_MSG(expr, msg, file, line) \
  do { if (!(expr)) ::geAssertFail((msg), (file), (line)); } while (0)
