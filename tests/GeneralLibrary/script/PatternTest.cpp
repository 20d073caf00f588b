// The scripts' string matching (our own matcher, which charges its steps to
// the call's budget) gives what the library's own matcher gives, results and
// errors alike, over many generated patterns and subjects; and a pattern
// that would backtrack for minutes ends its call within the budget.
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The results of a call, or its error, as text.
std::string outcome(lua_State* L, int status, int base) {
  std::string out = status == 0 ? "ok" : "error";
  for (int i = base + 1; i <= lua_gettop(L); ++i) {
    out += " | ";
    out += lua_typename(L, lua_type(L, i));
    out += ":";
    if (lua_isstring(L, i)) out.append(lua_tostring(L, i), lua_objlen(L, i));
  }
  lua_settop(L, base);
  return out;
}

// string.<function>(subject, pattern, extra) in L; gmatch gives its first
// ten matches; gsub's replacement is chosen by `replacement`.
std::string run(lua_State* L, bool sandboxed, const char* function, const std::string& subject,
                const std::string& pattern, int extra) {
  const int base = lua_gettop(L);
  // The call is a chunk, so that the sandbox's budget applies to it.
  static const char* kChunk = R"(
    local f, s, p, extra = ...
    if f == "gmatch" then
      local out, n = {}, 0
      for a, b in string.gmatch(s, p) do
        n = n + 1
        out[#out + 1] = tostring(a) .. "/" .. tostring(b)
        if n == 10 then break end
      end
      return table.concat(out, ",")
    elseif f == "gsub" then
      local r = ({"<%1>", "%0%0", "[%%]", function(...) return select("#", ...) end, {a = "A", ["1"] = false}, "x%"})
      return string.gsub(s, p, r[extra % 6 + 1], extra % 3 == 0 and 2 or nil)
    elseif f == "find" then
      return string.find(s, p, extra - 3, extra == 7)
    else
      return string.match(s, p, extra - 3)
    end
  )";
  // These calls are far inside the budget, and the tests' time bound is
  // long (a virtual machine's host may take the processor away for long,
  // and the kernel count that time as the thread's): no limit stops one.
  if (luaL_loadstring(L, kChunk) != 0) return "load failed";
  lua_pushstring(L, function);
  lua_pushlstring(L, subject.data(), subject.size());
  lua_pushlstring(L, pattern.data(), pattern.size());
  lua_pushinteger(L, extra);
  const int status = sandboxed ? scriptbox::pcall(L, 4, LUA_MULTRET, 0) : lua_pcall(L, 4, LUA_MULTRET, 0);
  return outcome(L, status, base);
}

TEST(ScriptPatterns, TheMatcherAgreesWithTheLibrarysOnGeneratedPatternsAndSubjects) {
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  lua_State* box = scriptbox::newState("patterns");
  scriptbox::openBookLibraries(box);
  std::mt19937 random(76);
  const std::vector<std::string> items = {"a", "b", ".", "%a", "%d", "%s", "%W", "[ab]", "[^a]", "[a-c]", "[%d_]",
                                          "(", ")", "()", "*", "+", "-", "?", "%b()", "%f[%a]", "%1", "%2",
                                          "$", "^", "%", "[", "]", "%z", "[]]", "[^]", "%("};
  const std::string letters("ab1 ()_c\0", 9);  // a zero byte among them
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const char* functions[] = {"find", "match", "gmatch", "gsub"};
  // What the library answered, by kind: the generated calls must reach the
  // matcher's errors, its misses and its finds alike, or agreeing would
  // show little (a chunk that failed to load agrees with itself every time).
  std::map<std::string, int> kinds;
  for (int i = 0; i < 6000; ++i) {
    std::string pattern, subject;
    for (std::size_t n = pick(7); n > 0; --n) pattern += items[pick(items.size())];
    for (std::size_t n = pick(12); n > 0; --n) subject += letters[pick(letters.size())];
    const char* function = functions[i % 4];
    const int extra = static_cast<int>(pick(10));
    const std::string expected = run(plain, false, function, subject, pattern, extra);
    const std::string got = run(box, true, function, subject, pattern, extra);
    ASSERT_EQ(got, expected) << function << "('" << subject << "', '" << pattern << "', " << extra << ")";
    const bool miss = expected == "ok | nil:" || expected == "ok | string:" || expected.find(" | number:0") != std::string::npos;
    ++kinds[expected.compare(0, 5, "error") == 0 ? "error" : miss ? "miss" : "found"];
  }
  for (const char* kind : {"error", "miss", "found"}) EXPECT_GE(kinds[kind], 600) << kind;
  lua_close(plain);
  lua_close(box);
}

TEST(ScriptPatterns, APatternThatBacktracksForMinutesEndsItsCallOnTheBudget) {
  lua_State* box = scriptbox::newState("patterns");
  scriptbox::openBookLibraries(box);
  for (const char* chunk : {
           "return string.find(string.rep('a', 20000), string.rep('.-', 24) .. 'b')",
           "return string.find(string.rep('a', 3000), string.rep('.-', 12) .. 'x')",
           "return string.find(string.rep('a', 2e5), 'a*b')",
           "return string.gsub(string.rep('a', 2e5), 'a*b', '')",
           "for w in string.gmatch(string.rep('a', 2e5), 'a*b') do end",
           "return string.match(string.rep('(', 2e4), '(%b())*x')",
       }) {
    SCOPED_TRACE(chunk);
    ASSERT_EQ(luaL_loadstring(box, chunk), 0);
    ASSERT_NE(scriptbox::pcall(box, 0, 0, 0), 0);
    EXPECT_NE(std::string(lua_tostring(box, -1)).find("ran past its instruction budget"), std::string::npos)
        << lua_tostring(box, -1);
    lua_settop(box, 0);
  }
  lua_close(box);
}

}  // namespace
