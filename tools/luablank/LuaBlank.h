#pragma once
// The book's Lua scripts as the title ships them: what the script manager's
// parser would skip taken out at build time, each line kept where it was, so
// a script's start parses fewer bytes and every line a trace or an error
// names is the source's own.
#include <string>

namespace luablank {

// `source` with its comments (to the line's end, and long comments, whose
// line breaks stay) and the blanks at each line's start and end taken out.
// Strings, long strings and everything else are kept byte for byte; a line
// break is never added or removed, so every token stays on its line. An
// unfinished string or long bracket is copied as it is (the parser says
// what is wrong with it, at the same line).
std::string blank(const std::string& source);

}  // namespace luablank
