#pragma once
// The book's Lua scripts as the title ships them: what the script manager's
// parser would skip taken out at build time, each line kept where it was, so
// a script's start parses fewer bytes and every line a trace or an error
// names is the source's own; and the check that a shipped script is, to Lua,
// its source.
#include <string>

namespace luablank {

// `source` with its comments (to the line's end, and long comments, whose
// line breaks stay) and the blanks at each line's start and end taken out.
// Strings, long strings and everything else are kept byte for byte; a line
// break is never added or removed, so every token stays on its line ("\r\n"
// and "\n\r" are one break, as Lua reads them: where taking text out would
// join a "\n" and a "\r" into one, a blank stays between them). An
// unfinished string or long bracket, and a long comment Lua refuses (one of
// level 0 holding a "[["), is copied as it is (the parser says what is wrong
// with it, at the same line).
std::string blank(const std::string& source);

// What differs between the chunk Lua compiles from `shipped` and the one it
// compiles from `source`, both read by the title's own loader of a script
// file (luasource::loadChunk: a first line starting with '#' skipped to its
// "\n", a precompiled chunk refused) under the one name `chunkName`: ""
// when they are the same chunk, every instruction, constant and line number
// alike, or both are refused with the same message.
std::string difference(const std::string& source, const std::string& shipped, const std::string& chunkName);

}  // namespace luablank
