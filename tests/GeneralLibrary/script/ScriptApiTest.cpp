/*
 * Runs small Lua scripts through the crim::cm* calls and checks what they did by the globals they
 * set and the text traced to stdout. Most tests use the Coroutines fixture, which starts the
 * script system, borrows its Lua state and shuts it down again. A script starts inside cmRunFile
 * or cmRunString, runs until it waits or ends, and goes on only as cmRun steps it. So each timing
 * check depends on the number of cmRun calls made before it. The last test makes a context of its
 * own instead.
 */
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "deviceplatform/Events.h"
#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct Coroutines : testing::Test {
  void SetUp() override {
    setTraceLevel(1);
    ASSERT_EQ(crim::cmInit(), 0);
    // Borrowed from the context that cmInit made, so no test closes it, and it must not be used
    // after cmUninit.
    L = crim::_internal::_current_lua_context();
    // Each note() appends to one string, so a single comparison checks both which parts ran and in
    // what order.
    ASSERT_EQ(luaL_dostring(L, "log = ''\nfunction note(s) log = log .. s end"), 0);
  }
  void TearDown() override { EXPECT_EQ(crim::cmUninit(), 0); }
  // Reads a global as text. A number comes back converted ("7"), while nil or a table gives "", so
  // a test that must tell nil apart stores tostring(...) first. The text is taken as a C string
  // and ends at the first zero byte. It is copied before the pop because the pointer belongs to
  // the Lua value.
  std::string global(const char* name) {
    lua_getglobal(L, name);
    std::string v = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return v;
  }
  std::string file(const char* name, const char* code) {
    std::string path = dir.file(name);
    sbtest::writeFile(path, code);
    return path;
  }
  lua_State* L = nullptr;
  sbtest::TempDir dir;
};

TEST_F(Coroutines, WaitFramesThenTimeResumesOnTheRightSteps) {
  std::string f = file("wait.lua", "note('a') WaitFrame(2) note('b') WaitTime(100) note('c')");
  CaptureStdout();
  EXPECT_EQ(crim::cmRunFile(f.c_str(), nullptr, nullptr, nullptr, crim::cmOnError, crim::cmOnError, nullptr), 0);
  std::string out = GetCapturedStdout();
  // The chunk is still suspended in WaitFrame here, yet cmRunFile has already returned 0; the
  // trace is what tells that main is passed over.
  EXPECT_NE(out.find("[ScriptApi::cmRunFile]: Entry function[main] will not be called!"), std::string::npos);
  EXPECT_EQ(global("log"), "a");
  std::vector<int> resumedAt;
  std::string last = "a";
  // WaitFrame(2) uses up steps 1 and 2, and step 3 resumes. WaitTime(100) then counts from step 4:
  // six steps make only 96 ms, the seventh (step 10) makes 112, and step 11 resumes. In both waits
  // the step that finishes the count does not itself run the script.
  for (int step = 1; step <= 12; ++step) {
    crim::cmRun(16);
    if (global("log") != last) {
      resumedAt.push_back(step);
      last = global("log");
    }
  }
  // Two frames are counted down, then 100 ms in steps of 16.
  EXPECT_EQ(resumedAt, (std::vector<int>{3, 11}));
  EXPECT_EQ(last, "abc");
  EXPECT_TRUE(crim::cmGetCurrentContext()->scripts.empty());
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Coroutines, EntryFunctionRunsAfterAChunkThatFinishes) {
  // The chunk runs to its end first, then main. A nil GetSourceFile() would show as "top?" instead
  // of "topmain".
  std::string f = file("entry.lua", "note('top') function main() note(GetSourceFile() ~= nil and 'main' or '?') end");
  EXPECT_EQ(crim::cmRunFile(f.c_str(), nullptr, nullptr, nullptr, crim::cmOnError, crim::cmOnError, nullptr), 0);
  EXPECT_EQ(global("log"), "topmain");
  // An entry that raises releases its script at once.
  CaptureStdout();
  // An error raised in main makes the run return 1, while the load failure tested below returns 0
  // and shows only through its callback, the fifth argument.
  EXPECT_EQ(crim::cmRunString("function main() error('bad entry') end", nullptr, nullptr, nullptr,
                              crim::cmOnError, crim::cmOnError, nullptr), 1);
  EXPECT_NE(GetCapturedStdout().find("bad entry"), std::string::npos);
  // A file that does not load goes to the load-error callback.
  static int loadErrors = 0;
  // The counter is static because a lambda passed as a plain function pointer cannot capture a
  // local. The reset keeps the count right when the test is repeated in one process.
  loadErrors = 0;
  EXPECT_EQ(crim::cmRunFile(dir.file("none.lua").c_str(), nullptr, nullptr, nullptr,
                            [](lua_State*) { return ++loadErrors; }, crim::cmOnError, nullptr), 0);
  EXPECT_EQ(loadErrors, 1);
  crim::cmRun(16);
  EXPECT_TRUE(crim::cmGetCurrentContext()->scripts.empty());
}

TEST_F(Coroutines, PrecompiledChunksAreRefusedByEveryLoaderWithTheFileNamed) {
  // The scripts' own loaders read inside the title folder: here, the test's.
  struct Root {
    // Initialised before the constructor body runs, so it holds the root from before the change.
    // The destructor puts it back even when an ASSERT leaves the test early.
    std::string old = File::getRootPath();
    explicit Root(const std::string& path) { File::setRootPath(path.c_str()); }
    ~Root() { File::setRootPath(old.c_str()); }
  } root(dir.path());
  ASSERT_EQ(luaL_dostring(L, "chunk = string.dump(function() note('ran') end)"), 0);
  const std::string bytes = global("chunk");
  // The escape byte is what opens a binary Lua chunk, so this confirms that the files written
  // below carry the mark.
  ASSERT_EQ(bytes[0], '\033');
  sbtest::writeFile(dir.file("plain.luac"), bytes);
  // Lua's file loader skips a first line that starts with '#', so a check of the file's first byte
  // alone would see '#' and miss the chunk behind it.
  sbtest::writeFile(dir.file("behind.luac"), "#!/usr/bin/lua\n" + bytes);
  // The loaders report failure in different ways: a null result, a Lua error, or a return value
  // ignored here. The shared check is therefore the trace. The assert() around loadfile turns its
  // nil into an error, as dofile does by itself.
  const std::function<void(const std::string&)> loaders[] = {
      [](const std::string& f) {
        crim::cmRunFile(f.c_str(), nullptr, nullptr, nullptr, crim::cmOnError, crim::cmOnError, nullptr);
      },
      [](const std::string& f) { EXPECT_EQ(crim::cmCompileSource(f.c_str()), nullptr); },
      [this](const std::string& f) { lua_tinker::dofile(L, f.c_str()); },
      [this](const std::string& f) { EXPECT_NE(luaL_dostring(L, ("assert(loadfile('" + f + "'))()").c_str()), 0); },
      [this](const std::string& f) { EXPECT_NE(luaL_dostring(L, ("dofile('" + f + "')").c_str()), 0); },
  };
  for (const char* name : {"plain.luac", "behind.luac"})
    for (std::size_t i = 0; i < std::size(loaders); ++i) {
      SCOPED_TRACE(std::string(name) + " loader " + std::to_string(i));
      // The ten runs share one Lua state, so the log is emptied each time, and the settop drops
      // any error message a failed luaL_dostring left on the stack.
      ASSERT_EQ(luaL_dostring(L, "log = ''"), 0);
      lua_settop(L, 0);
      CaptureStdout();
      loaders[i](dir.file(name));
      const std::string said = GetCapturedStdout();
      EXPECT_NE(said.find("script " + dir.file(name) + " refused: a precompiled chunk"), std::string::npos) << said;
      EXPECT_EQ(global("log"), "");
    }
  // Source text still loads through the same loaders, a "#!" line skipped.
  sbtest::writeFile(dir.file("source.lua"), "#!/usr/bin/lua\nnote('ran')");
  EXPECT_EQ(luaL_dostring(L, ("dofile('" + dir.file("source.lua") + "')").c_str()), 0);
  EXPECT_EQ(global("log"), "ran");
}

TEST_F(Coroutines, AScriptThatFailsIsNamedInItsTrace) {
  // An error without a position, and a file that does not parse.
  const std::string thrown = file("thrown.lua", "error({})");
  const std::string broken = file("broken.lua", "note(");
  // The first file fails while running and the second while loading, so the pair covers both error
  // callbacks.
  for (const std::string& f : {thrown, broken}) {
    CaptureStdout();
    crim::cmRunFile(f.c_str(), nullptr, nullptr, nullptr, crim::cmOnError, crim::cmOnError, nullptr);
    const std::string said = GetCapturedStdout();
    EXPECT_NE(said.find(f), std::string::npos) << said;
  }
  CaptureStdout();
  // No callback is passed here, so the name has to come from cmCompileSource's own trace.
  EXPECT_EQ(crim::cmCompileSource(broken.c_str()), nullptr);
  const std::string compiled = GetCapturedStdout();
  EXPECT_NE(compiled.find(broken), std::string::npos) << compiled;
  crim::cmRun(16);
}

TEST_F(Coroutines, TerminateEndsWithoutOnTerminateButCloseCallsIt) {
  // Defined as a global, so both scripts below can reach it; a 'T' in the log means it was called.
  ASSERT_EQ(luaL_dostring(L, "function onTerminate() note('T') end"), 0);
  crim::cmRunString("note('1') Terminate() note('never')", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  crim::cmRun(16);
  EXPECT_EQ(global("log"), "1");
  EXPECT_TRUE(crim::cmGetCurrentContext()->scripts.empty());

  crim::cmRunString("WaitFrame(5) note('never')", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(crim::cmGetCurrentContext()->scripts.size(), 1u);
  crim::_CMScript* s = crim::cmGetCurrentContext()->scripts.begin()->second;
  EXPECT_TRUE(crim::cmIsYield(s));
  // onTerminate runs inside cmClose, before any further step. The script stays in the map, marked
  // dead, until the next cmRun takes it out, so s is examined before that step.
  EXPECT_EQ(crim::cmClose(s), 0);
  EXPECT_EQ(global("log"), "1T");
  EXPECT_TRUE(crim::cmIsDead(s));
  crim::cmRun(16);
  EXPECT_TRUE(crim::cmGetCurrentContext()->scripts.empty());
}

TEST_F(Coroutines, QueuedFileRunsAtTheEndOfTheNextStep) {
  std::string f = file("later.lua", "note('L')");
  // RunFile only queues the file, so 'L' is missing right after the start. WaitFrame(1) uses up
  // the first step and resumes on the second, which puts 'L' before 'w'.
  std::string code = "note('q') RunFile('" + f + "') WaitFrame(1) note('w')";
  crim::cmRunString(code.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(global("log"), "q");
  crim::cmRun(16);  // the waiting script only counts down; then the queued file runs
  EXPECT_EQ(global("log"), "qL");
  crim::cmRun(16);
  EXPECT_EQ(global("log"), "qLw");
}

TEST_F(Coroutines, GarbageIsCollectedSoMemoryDoesNotOnlyGrow) {
  // WaitFrame(0) still yields; otherwise this endless loop would not hand control back to
  // cmRunString.
  const char* churn = "while true do local t = {} for i = 1, 200 do t[i] = {i, tostring(i)} end WaitFrame(0) end";
  crim::cmRunString(churn, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The first 50 steps let the heap reach its working size before it is measured. The next 500, at
  // one pass a step, make 100,000 more inner tables.
  for (int i = 0; i < 50; ++i) crim::cmRun(16);
  std::size_t early = crim::memUsed;
  for (int i = 0; i < 500; ++i) crim::cmRun(16);
  EXPECT_LT(crim::memUsed, early * 2);  // without collection it would grow by megabytes
  crim::cmCloseAll(nullptr);
}

// A conversion that is not accepted, or has no fitting argument, stays in the output as written. A
// refused one uses up no argument: in '%n %p %*d %d' with 1 and 2, the final %d gets the 1. Under
// %d, 7.9 prints as 7, true as 1 and a string as itself, but a table leaves "%d" standing.
TEST_F(Coroutines, ScriptFormatsUseCheckedConversionsOnly) {
  struct Case {
    const char* call;
    // Null means the exact text is not compared, only its length: a width of 999999999 must still
    // give at most 920 characters.
    const char* line;
  } cases[] = {
      {"TracePrint('plain %s %n')", "[Script Trace]: plain %s %n\n"},
      {"TracePrint('%d-%s-%x', 7.9, 'txt', 255)", "[Script Trace]: 7-txt-ff\n"},
      {"TracePrint('%s and %d', 5, 'word')", "[Script Trace]: 5 and word\n"},
      {"TracePrint('%n %p %*d %d', 1, 2)", "[Script Trace]: %n %p %*d 1\n"},
      {"TracePrint('%5.1f|%d|%d', 3, true, {})", "[Script Trace]:   3.0|1|%d\n"},
      {"TracePrint('%999999999d', 1)", nullptr},
      {"TracePrint(42)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    CaptureStdout();
    ASSERT_EQ(luaL_dostring(L, c.call), 0);
    std::string out = GetCapturedStdout();
    if (c.line) EXPECT_EQ(out, c.line);
    else EXPECT_LE(out.size(), 900u + 20u);
  }
}

TEST_F(Coroutines, TraceBreakEndsOnTheLiveButtonOrAfterABoundedWait) {
  sbtest::HostSandbox sandbox;  // virtual clock: the wait costs no real time
  host::resetEvents();
  // The pad is a singleton that outlives each test, so a button left held by an earlier one would
  // end the break too early.
  InputManager::instance().gamePad().reset();
  host::postEvent(Orvane::Tessel::CEventMessage::Button(0x1000, 0x1000));  // held, not yet delivered
  std::uint64_t t0 = host::Session::get().nowUsecs();
  CaptureStdout();
  ASSERT_EQ(luaL_dostring(L, "TraceBreak('at %d', 4)"), 0);
  EXPECT_EQ(GetCapturedStdout(), "[Script]: at 4[Script] break...\n[Script] continue...\n");
  EXPECT_EQ(host::Session::get().nowUsecs(), t0);

  host::resetEvents();  // nothing held: give up after the bound
  CaptureStdout();
  ASSERT_EQ(luaL_dostring(L, "TraceBreak('stuck')"), 0);
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("no button after 60000 ms"), std::string::npos);
  EXPECT_NE(out.find("[Script] continue...\n"), std::string::npos);
  // t0 still marks the start, as the first break took no time; 60000 ms are 60,000,000
  // microseconds.
  EXPECT_GE(host::Session::get().nowUsecs() - t0, 60000000u);
}

// An achievement's script that breaks writes its lines and goes on at once:
// the title's thread is not held for the button, and the rest of the script
// runs.
TEST_F(Coroutines, TraceBreakInAScriptTheEngineRunsWritesItsLinesAndGoesOnWithoutWaiting) {
  sbtest::HostSandbox sandbox;  // virtual clock: a wait would show on it
  host::resetEvents();
  InputManager::instance().gamePad().reset();
  const std::uint64_t t0 = host::Session::get().nowUsecs();
  CaptureStdout();
  // No button is posted, and a direct luaL_dostring of such a call would wait out the full bound.
  // Run through cmRunString, the clock must not move.
  EXPECT_EQ(crim::cmRunString("function main() TraceBreak('at %d', 4) TraceBreak('again') n = 1 end", nullptr,
                              nullptr, nullptr, crim::cmOnError, crim::cmOnError, nullptr),
            0);
  const std::string out = GetCapturedStdout();
  // With arguments the text gets no line end, so "break..." follows on the same line; a lone
  // string ends its line first.
  EXPECT_EQ(out, "[Script]: at 4[Script] break...\n[Script] continue...\n"
                 "[Script]: again\n[Script] break...\n[Script] continue...\n");
  EXPECT_EQ(host::Session::get().nowUsecs(), t0);
  EXPECT_EQ(global("n"), "1");
}

// A function registered by name is given to scripts only with its row of
// the table of bounds (its price): one without is not given, and the answer
// says so.
TEST_F(Coroutines, ARawFunctionIsGivenOnlyWithItsRowOfBounds) {
  const lua_CFunction seven = [](lua_State* S) {
    lua_pushnumber(S, 7);
    return 1;
  };
  // The same C function is registered under both names, so only the name can decide the answer.
  EXPECT_TRUE(crim::cmRegisterRawFunction("GetRunTime", seven));
  EXPECT_EQ(crim::cmRunString("function main() a = GetRunTime() end", nullptr, nullptr, nullptr, crim::cmOnError,
                              crim::cmOnError, nullptr),
            0);
  EXPECT_EQ(global("a"), "7");
  EXPECT_FALSE(crim::cmRegisterRawFunction("NoRowOfBounds", seven));
  // tostring makes the missing function readable as "nil"; global() would give "" for a bare nil.
  ASSERT_EQ(luaL_dostring(L, "b = tostring(NoRowOfBounds)"), 0);
  EXPECT_EQ(global("b"), "nil");
}

TEST_F(Coroutines, VectorAndBoxClasses) {
  // The corners are sorted on each axis: (3, 1) and (1, 2) give min (1, 1) and max (3, 2).
  // Changing m leaves the box alone, whereas assigning b.max as a whole does change it.
  ASSERT_EQ(luaL_dostring(L, "b = Aabb2(Vector2(3, 1), Vector2(1, 2))\n"
                             "r = string.format('%g %g %g %g', b.min.x, b.min.y, b.max.x, b.max.y)\n"
                             "m = b.min m.x = 99 keep = b.min.x\n"
                             "b.max = Vector2(7, 8) nx = b.max.x\n"
                             "v = Vector3(1, 2, 3) s3 = v.x + v.y + v.z"),
            0);
  EXPECT_EQ(global("r"), "1 1 3 2");
  EXPECT_EQ(global("keep"), "1");  // "min" reads a copy
  EXPECT_EQ(global("nx"), "7");
  EXPECT_EQ(global("s3"), "6");
  ASSERT_NE(luaL_dostring(L, "Aabb2(5, Vector2(1, 1))"), 0);
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("no class at first argument. (forgot ':' expression ?)"),
            std::string::npos);
  lua_pop(L, 1);
}

TEST_F(Coroutines, ReportMemoryInMegabytes) {
  std::size_t saved = crim::memUsed;
  // This is the live memory count, so it is put back right after the report, before the check.
  // 2097152 / 1048576 gives the 2.000000 expected.
  crim::memUsed = 2097152;
  CaptureStdout();
  crim::cmReportMemory();
  crim::memUsed = saved;
  EXPECT_EQ(GetCapturedStdout(), "ScriptManager/ScriptApi(326): Script memory used 2.000000\n");
}

TEST(CoroutineContexts, OwnContextGetsTheSharedFunctionsOnly) {
  crim::_CMContext* ctx = crim::cmCreateContext(nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_STREQ(crim::cmGetName(ctx), "<noname>");
  // The new context must be current before its Lua state is fetched, and the cmRunString and cmRun
  // calls below work on it as well.
  crim::cmMakeCurrent(ctx);
  lua_State* L = crim::_internal::_current_lua_context();
  ASSERT_EQ(luaL_dostring(L, "has = (WaitFrame ~= nil) and (TraceBreak == nil) and (GetSourceFile == nil)"), 0);
  lua_getglobal(L, "has");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_pop(L, 1);
  crim::cmRunString("WaitFrame(1) done = 1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The first step uses up WaitFrame(1), the second resumes the script and sets done.
  crim::cmRun(1);
  crim::cmRun(1);
  lua_getglobal(L, "done");
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  lua_pop(L, 1);
  crim::cmDestroyContext(ctx);
  crim::cmMakeCurrent(nullptr);
}

}  // namespace
