#pragma once
// Index, count and depth checks of the scene graph. While checks are fatal
// (the default of debug builds) a violated check is a fatal assertion that
// reports the expression and the source; otherwise (release builds) it is
// traced and the caller refuses the operation, so nothing is ever written
// outside the fixed child and bucket arrays.

namespace FlashChecks {

bool IsFatal();
// Tests switch to the release behaviour to check the refusals.
void SetFatal(bool fatal);
// True when ok; otherwise asserts (fatal) or traces and returns false.
bool Check(bool ok, const char* expression, const char* source, int line);

}  // namespace FlashChecks

#define FLASH_CHECK(ok, expression, source) ::FlashChecks::Check((ok), (expression), (source), __LINE__)
