// The book's scripts as the title ships them: the same chunk to Lua (what it
// returns, and the line an error names), with the comments gone.
#include "LuaBlank.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int append(lua_State*, const void* bytes, size_t n, void* to) {
  static_cast<std::string*>(to)->append(static_cast<const char*>(bytes), n);
  return 0;
}

// The chunk Lua compiles from `source`, line numbers included ("" when it
// does not compile).
std::string compiled(const std::string& source) {
  lua_State* L = luaL_newstate();
  std::string chunk;
  if (luaL_loadbuffer(L, source.data(), source.size(), "=s") == 0) lua_dump(L, append, &chunk);
  lua_close(L);
  return chunk;
}

// What the chunk gives: its first result as a string, or its error.
std::string run(const std::string& source) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::string said;
  if (luaL_loadbuffer(L, source.data(), source.size(), "=s") != 0 || lua_pcall(L, 0, 1, 0) != 0)
    said = std::string("error: ") + lua_tostring(L, -1);
  else
    said = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
  lua_close(L);
  return said;
}

struct Case {
  const char* what;
  std::string source;  // a NUL among its bytes, where written as "..."s
  std::string blanked;
};

using namespace std::string_literals;

TEST(LuaBlank, CommentsGoStringsStayAndEveryLineKeepsItsPlace) {
  const Case cases[] = {
      {"comment lines and a comment after code", "-- a\n  local x = 1 -- one\n\treturn x\n",
       "\nlocal x = 1\nreturn x\n"},
      {"dashes inside strings", "local s = '--a' .. \"b--\" -- c\nreturn s\n", "local s = '--a' .. \"b--\"\nreturn s\n"},
      {"escaped quotes", "local s = 'it\\'s -- x' -- y\nreturn s", "local s = 'it\\'s -- x'\nreturn s"},
      {"a long comment over lines, code after it",
       "local a = 1 --[[ one\n two ]] + 1\n--[==[ ]] still\n]==]return a\n",
       "local a = 1\n+ 1\n\nreturn a\n"},
      {"a long comment on one line between tokens", "return 1--[[x]]+2", "return 1 +2"},
      {"a long string keeps its dashes and blanks",
       "local t = [[\n  -- kept\n]] -- gone\nreturn t", "local t = [[\n  -- kept\n]]\nreturn t"},
      {"a levelled long string", "return [=[ a ]] -- ]=] -- b", "return [=[ a ]] -- ]=]"},
      {"an escaped line break inside a string", "return 'a\\\n  -- b' -- c", "return 'a\\\n  -- b'"},
      {"a subtraction of a negative number", "return 3 - -1 -- 4", "return 3 - -1"},
      {"an index, not a long bracket", "local t = {5}\nreturn t[ 1 ] --[ x\n", "local t = {5}\nreturn t[ 1 ]\n"},
      {"a first line the loader skips", "#!/bin/lua -- x\nreturn 2 -- y", "#!/bin/lua -- x\nreturn 2"},
      {"CRLF lines", "-- a\r\n  return 'x' -- b\r\n", "\r\nreturn 'x'\r\n"},
      // Lua reads "\n\r" as one line break: what stood between the two stays
      // a blank, or every later line would move up.
      {"a comment line ended by a bare CR", "x = 1\n-- note\rerror('here')", "x = 1\n \rerror('here')"},
      {"a blank line ended by a bare CR", "x = 1\n  \rerror('here')", "x = 1\n \rerror('here')"},
      {"bare LF and CR inside a long comment", "--[[ a\n b\r c\n\r ]]error('here')", "\n \r \n\rerror('here')"},
      {"a long comment between LF and CR", "x = 1\n--[[\r]]\rerror('here')", "x = 1\n \r\rerror('here')"},
      {"LF CR pairs stay pairs", "-- a\n\r-- b\n\rerror('here')", "\n\r\n\rerror('here')"},
      {"the loader's first line runs to its LF", "#!x\r--[[\n]] error('here')", "#!x\r--[[\n]] error('here')"},
      // To Lua's lexer a NUL after a numeral's digits is its exponent mark:
      // the dash after it is the numeral's sign, and the next one starts no
      // comment (x is 1 - 1).
      {"a NUL as a numeral's exponent mark", "x = 1\0--1 -- c\nreturn x"s, "x = 1\0--1\nreturn x"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = luablank::blank(c.source);
    EXPECT_EQ(out, c.blanked);
    // Dropping what Lua skips changes nothing Lua makes of the chunk.
    const std::string& source = c.source;
    EXPECT_EQ(luablank::difference(source, out, "@s"), "");
    if (source[0] == '#') continue;  // skipped by the file loader only
    EXPECT_EQ(compiled(out), compiled(source));
    EXPECT_EQ(run(out), run(source));
  }
}

// Every script the book ships compiles to the very chunk its source does,
// each instruction on its line.
TEST(LuaBlank, EveryBookScriptCompilesToTheSameChunk) {
  const char* root = std::getenv("SB_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  int scripts = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / "samples")) {
    if (entry.path().extension() != ".lua") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string chunk = compiled(text.str());
    ASSERT_FALSE(chunk.empty());
    const std::string out = luablank::blank(text.str());
    EXPECT_EQ(compiled(out), chunk);
    EXPECT_LT(out.size(), text.str().size());
    ++scripts;
  }
  EXPECT_GE(scripts, 20);
}

TEST(LuaBlank, AnErrorNamesTheSourcesLine) {
  const std::string source =
      "--[[ a note\n over three\n lines ]]\n-- a line\nlocal t = nil -- nothing\n\n  return t.x -- fails here\n";
  const std::string said = run(luablank::blank(source));
  EXPECT_EQ(said, run(source));
  EXPECT_NE(said.find("s:7:"), std::string::npos) << said;
}

TEST(LuaBlank, UnfinishedTextIsCopiedForTheParserToName) {
  const Case cases[] = {
      {"an unfinished string", "local s = 'abc\nreturn s -- x", "local s = 'abc\nreturn s"},
      {"an unfinished long string", "return [[ abc -- x\n", "return [[ abc -- x\n"},
      {"an unfinished long comment", "return 1 --[[ abc\n def", "return 1--[[ abc\n def"},
      // Lua refuses a "[[" inside a level 0 long bracket.
      {"a nested long bracket in a long comment", "x = 1 --[[ a\n [[ b ]] ]]\nreturn x",
       "x = 1--[[ a\n [[ b ]] ]]\nreturn x"},
      {"a nested long bracket in a long string", "x = [[ a\n [[ b ]] ]] -- c", "x = [[ a\n [[ b ]] ]]"},
      // A "-" or a numeral's exponent before the dashes would run into them.
      {"a minus before an unfinished long comment", "return - --[[ unfinished", "return - --[[ unfinished"},
      {"an exponent before an unfinished long comment", "return 1e --[[ x", "return 1e --[[ x"},
      {"a numeral takes a dash of the dashes after it", "return 1e---[[ x", "return 1e---[[ x"},
      // The loader reads the first byte, and the one after a skipped line.
      {"a '#' the blanks before it keep from the start", "\v #x\nreturn 1", " #x\nreturn 1"},
      {"a '#' after a comment", "--[[a]]#x\nreturn 1", " #x\nreturn 1"},
      {"Lua's signature after a skipped line", "#!lua\n  \033Lua", "#!lua\n \033Lua"},
      {"a NUL exponent mark before an unfinished long comment", "return 1\0 --[[ x"s, "return 1\0 --[[ x"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(luablank::blank(c.source), c.blanked);
    // The parser's complaint names the same line as before.
    const std::string said = run(c.blanked);
    EXPECT_EQ(said, run(c.source));
    EXPECT_EQ(said.rfind("error: ", 0), 0u) << said;
    EXPECT_EQ(luablank::difference(c.source, c.blanked, "@s"), "");
  }
  for (const char* source : {"local a = 1\n local s = 'abc\nreturn s", "return 1 --[[ abc\n def"})
    EXPECT_EQ(run(luablank::blank(source)), run(source));
}

// The build's check: a shipped script Lua reads as anything but its source
// is named, whether its code, a line number or Lua's refusal differs.
TEST(LuaBlank, TheCheckNamesAShippedScriptThatIsNotItsSource) {
  struct Pair {
    const char* what;
    const char* source;
    const char* shipped;
    const char* differs;  // "" when the same to Lua
  };
  const Pair pairs[] = {
      {"comments and blanks gone", "-- a\n  return 1 -- b\n", "\nreturn 1\n", ""},
      {"the same refusal", "x = 'a\n-- b", "x = 'a\n", ""},
      {"a first line the loader skips", "#!a -- b\nreturn 1", "#!a\nreturn 1", ""},
      {"a line moved", "x = 1\n-- note\rerror('here')", "x = 1\n\rerror('here')", "another chunk"},
      {"other code", "return 1", "return 2", "another chunk"},
      {"a refusal lost", "return - --[[ unfinished", "return ---[[ unfinished", "it compiles, its source is refused"},
      {"a refusal gained", "return 1 -- x", "return 1 x", "it is refused"},
      {"a refusal moved", "x = 1\n\nreturn 'a", "x = 1\nreturn 'a", "refused otherwise"},
      {"a precompiled chunk shipped", "return 1", "\033Lua", "it is refused (s.lua: precompiled chunk refused"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.what);
    const std::string said = luablank::difference(p.source, p.shipped, "@s.lua");
    if (*p.differs == '\0') EXPECT_EQ(said, "");
    else EXPECT_NE(said.find(p.differs), std::string::npos) << said;
  }
}

}  // namespace
