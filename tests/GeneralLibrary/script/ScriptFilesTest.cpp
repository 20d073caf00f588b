// The files scripts read: io.open, io.lines, loadfile and dofile open once,
// through the door, beneath the title folder, and read what the door opened.
// A file swapped for a link while scripts open it is never read outside;
// a refusal says its true reason, traced once a script and name; only the
// reading modes are taken; handles are bounded, and a closed or collected
// one gives its place back.
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GEBase/WholeFile.h"
#include "GeneralLibrary/ScriptManager/ScriptIo.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "deviceplatform/Door.h"
#include "support/TestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <lauxlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The descriptors the process holds.
int openDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n - 1;  // the listing's own
}

struct ScriptFiles : testing::Test {
  // The title runs in its folder, which is also its root path.
  void SetUp() override {
    setTraceLevel(1);
    oldRoot = File::getRootPath();
    char cwd[4096];
    oldDir = ::getcwd(cwd, sizeof(cwd)) ? cwd : "";
    std::filesystem::create_directories(title.file("Book"));
    ASSERT_TRUE(sbtest::writeFile(title.file("words.txt"), "one\ntwo\n"));
    ASSERT_TRUE(sbtest::writeFile(title.file("Book/inside.lua"), "return 'INSIDE'\n"));
    ASSERT_TRUE(sbtest::writeFile(elsewhere.file("secret.lua"), "return 'OUTSIDE'\n"));
    File::setRootPath(title.path().c_str());
    ASSERT_EQ(::chdir(title.path().c_str()), 0);
    fresh();
  }
  void fresh() {
    if (L) lua_close(L);
    L = scriptbox::newState("files");
    scriptbox::openBookLibraries(L);
  }
  void TearDown() override {
    lua_close(L);
    host::door::useKernelRule(true);
    File::setRootPath(oldRoot.c_str());
    ASSERT_EQ(::chdir(oldDir.c_str()), 0);
  }
  // Runs `code` (named `chunk` in traces), the values it returns left on the stack.
  void run(const std::string& code, const char* chunk = "=test") {
    lua_settop(L, 0);
    ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), chunk), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
  }
  std::string text(int i) { return lua_isstring(L, i) ? lua_tostring(L, i) : "(not a string)"; }
  sbtest::TempDir title, elsewhere;
  std::string oldRoot, oldDir;
  lua_State* L = nullptr;
};

// A thread swaps Book/x.lua between a regular file and a link out of the
// title while scripts open it thousands of times, by each of the four
// ways, with the kernel's rule and without: the outside file is never read.
TEST_F(ScriptFiles, AFileSwappedForALinkOutWhileScriptsOpenItIsNeverReadOutside) {
  const std::string inside = title.file("Book/inside.lua"), swapped = title.file("Book/x.lua");
  const std::string fileStep = title.file("Book/.file"), linkStep = title.file("Book/.link");
  run(R"(
    function race(name, n)
      local outside, inside, refused = 0, 0, 0
      for i = 1, n do
        local way, text = i % 4
        if way == 0 then
          local f = io.open(name)
          if f then text = f:read('*a') f:close() end
        elseif way == 1 then
          local ok, lines = pcall(io.lines, name)
          if ok then for line in lines do text = (text or '') .. line end end
        elseif way == 2 then
          local chunk = loadfile(name)
          if chunk then text = chunk() end
        else
          local ok, got = pcall(dofile, name)
          if ok then text = got end
        end
        if not text then refused = refused + 1
        elseif text:find('OUTSIDE') then outside = outside + 1
        elseif text:find('INSIDE') then inside = inside + 1 end
      end
      return outside, inside, refused
    end)");
  for (const bool kernelRule : {true, false}) {
    SCOPED_TRACE(kernelRule ? "with the kernel's rule" : "without it");
    host::door::useKernelRule(kernelRule);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      while (!stop.load()) {
        (void)::link(inside.c_str(), fileStep.c_str());
        (void)::rename(fileStep.c_str(), swapped.c_str());
        (void)::symlink(elsewhere.file("secret.lua").c_str(), linkStep.c_str());
        (void)::rename(linkStep.c_str(), swapped.c_str());
      }
    });
    for (const std::string& name : {std::string("Book/x.lua"), swapped}) {
      // Thousands of opens, and on until both sides of the swap were met
      // (the race was run), however the threads are scheduled.
      double outside = 0, inside = 0, refused = 0;
      for (int round = 0; round < 40 && (round < 4 || inside == 0 || refused == 0); ++round) {
        CaptureStdout();
        run("return race('" + name + "', 1500)");
        GetCapturedStdout();
        outside += lua_tonumber(L, 1);
        inside += lua_tonumber(L, 2);
        refused += lua_tonumber(L, 3);
      }
      EXPECT_EQ(outside, 0) << name << ": the outside file was read";
      EXPECT_GT(inside, 0) << name;
      EXPECT_GT(refused, 0) << name;
    }
    stop = true;
    swapper.join();
  }
}

// Each refusal gives the door's own reason, the name with it, to each of
// the four ways, with the kernel's rule and without; a file inside through
// a link that stays inside still reads.
TEST_F(ScriptFiles, ARefusalSaysItsTrueReasonToEveryWayWithAndWithoutTheKernelsRule) {
  std::filesystem::create_directories(title.file("Inside"));
  ASSERT_TRUE(sbtest::writeFile(title.file("Inside/part.lua"), "return 43"));
  std::filesystem::create_directory_symlink("Inside", title.file("In"));
  std::filesystem::create_symlink(elsewhere.file("secret.lua"), title.file("Book/out.lua"));
  std::filesystem::create_directory_symlink(elsewhere.path(), title.file("Out"));
  ASSERT_EQ(::mkfifo(title.file("Book/pipe.lua").c_str(), 0600), 0);
  const struct {
    std::string name;  // as the script gives it
    const char* beneath;  // as the door is asked for it beneath the title folder
  } cases[] = {
      {"Book/out.lua", "Book/out.lua"},
      {"Out/secret.lua", "Out/secret.lua"},
      {title.file("Out/secret.lua"), "Out/secret.lua"},
      {"Book/pipe.lua", "Book/pipe.lua"},
      {"Book/none.lua", "Book/none.lua"},
      {"Book", "Book"},
      {"Book/../../x.lua", "Book/../../x.lua"},
  };
  for (const bool kernelRule : {true, false}) {
    host::door::useKernelRule(kernelRule);
    fresh();  // its traces said anew
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + (kernelRule ? " with the kernel's rule" : " without it"));
      host::door::Why refusal;
      const int fd = host::door::openBeneath(host::door::Beneath(AT_FDCWD), c.beneath, &refusal);
      ASSERT_LT(fd, 0);
      ASSERT_TRUE(refusal);
      const char* why = refusal.words();
      const std::string code = "local name = '" + c.name + "'\n" +
                               "local f, openSays = io.open(name)\n"
                               "local linesOk, linesSay = pcall(io.lines, name)\n"
                               "local chunk, loadSays = loadfile(name)\n"
                               "local doOk, doSays = pcall(dofile, name)\n"
                               "return f == nil and not linesOk and chunk == nil and not doOk, openSays, linesSay, "
                               "loadSays, doSays";
      CaptureStdout();
      run(code, "@Page.lua");
      const std::string traced = GetCapturedStdout();
      EXPECT_TRUE(lua_toboolean(L, 1));
      for (int i = 2; i <= 5; ++i) {
        EXPECT_NE(text(i).find(c.name), std::string::npos) << text(i);
        EXPECT_NE(text(i).find(why), std::string::npos) << text(i) << " (the door: " << why << ")";
      }
      EXPECT_EQ(sbtest::count(traced, why), 1) << traced;
      EXPECT_EQ(sbtest::count(traced, "not a file inside the title folder"), 0) << traced;
      EXPECT_NE(traced.find("Page.lua:"), std::string::npos) << traced;
    }
    run("return io.open('In/part.lua'):read('*a') == 'return 43' and loadfile('In/part.lua')() == 43 and "
        "dofile('" + title.file("In/../Inside/part.lua") + "') == 43");
    EXPECT_TRUE(lua_toboolean(L, 1));
  }
}

// io.open takes the reading modes scripts use and refuses every other,
// the name and the mode said; the refusal comes before anything is opened
// (a wide stream's seek spins in the C library), traced once a script.
TEST_F(ScriptFiles, OnlyTheReadingModesAreTakenEveryOtherIsRefusedNamed) {
  const char* const taken[] = {"r", "rb", "rt"};
  for (const char* mode : taken) {
    run(std::string("local f = io.open('words.txt', '") + mode + "') return f:read('*l'), f:close()");
    EXPECT_EQ(text(1), "one") << mode;
  }
  run("local f = io.open('words.txt') return f:read('*a'), io.open('words.txt', nil):read(3)");
  EXPECT_EQ(text(1), "one\ntwo\n");
  EXPECT_EQ(text(2), "one");
  const char* const refused[] = {"r,ccs=UTF-16LE", "rw", "r+", "w", "a", "a+", "rb+", "wb", "x", "re", "rm",
                                 "rbe", "rtb", "br", "", "R"};
  const int before = openDescriptors();
  std::string traced;
  for (const char* mode : refused) {
    SCOPED_TRACE(mode);
    CaptureStdout();
    for (int twice = 0; twice < 2; ++twice)
      run(std::string("local f, says = io.open('words.txt', '") + mode + "') return f == nil, says", "@Page.lua");
    traced += GetCapturedStdout();
    EXPECT_TRUE(lua_toboolean(L, 1));
    EXPECT_NE(text(2).find("words.txt"), std::string::npos) << text(2);
    EXPECT_NE(text(2).find(std::string("mode \"") + mode + "\""), std::string::npos) << text(2);
  }
  // The first mode tried named; the script is not named again for that file.
  EXPECT_EQ(sbtest::count(traced, "words.txt"), 1) << traced;
  EXPECT_NE(traced.find("with mode \"r,ccs=UTF-16LE\""), std::string::npos) << traced;
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(sbtest::readFile(title.file("words.txt")), "one\ntwo\n");
}

// A handle from the door reads as the library's own did; one closed (by
// close, at the end of io.lines, or collected) gives its place back.
TEST_F(ScriptFiles, AHandleReadsSeeksAndClosesAsBeforeAndGivesItsPlaceBack) {
  ASSERT_TRUE(sbtest::writeFile(title.file("numbers.txt"), "  12 3.5\nnext line\nlast"));
  const std::size_t before = scriptbox::openScriptFiles();
  run(R"(
    local f = io.open('numbers.txt')
    local a, b = f:read('*n', '*n')
    local rest = f:read('*l')
    local line = f:read('*l')
    local size = f:seek('end')
    local at = f:seek('set', 2)
    local two = f:read(2)
    local lines = {}
    f:seek('set', 0)
    for l in f:lines() do lines[#lines + 1] = l end
    local kind = io.type(f)
    local closed = f:close()
    local again = pcall(f.read, f)
    local n = 0
    for l in io.lines('numbers.txt') do n = n + 1 end
    return a, b, rest, line, size, at, two, #lines, kind, closed, again, io.type(f), n
  )");
  EXPECT_EQ(lua_tonumber(L, 1), 12);
  EXPECT_EQ(lua_tonumber(L, 2), 3.5);
  EXPECT_EQ(text(3), "");
  EXPECT_EQ(text(4), "next line");
  EXPECT_EQ(lua_tonumber(L, 5), 23);
  EXPECT_EQ(lua_tonumber(L, 6), 2);
  EXPECT_EQ(text(7), "12");
  EXPECT_EQ(lua_tonumber(L, 8), 3);
  EXPECT_EQ(text(9), "file");
  EXPECT_TRUE(lua_toboolean(L, 10));
  EXPECT_FALSE(lua_toboolean(L, 11));
  EXPECT_EQ(text(12), "closed file");
  EXPECT_EQ(lua_tonumber(L, 13), 3);
  EXPECT_EQ(scriptbox::openScriptFiles(), before);
  run("kept = io.open('numbers.txt') kept = nil collectgarbage()");
  EXPECT_EQ(scriptbox::openScriptFiles(), before);
}

// Past the bound io.open and io.lines answer "too many files open by
// scripts" and the engine's own files still open, under a descriptor limit
// a few above what the process holds; a handle closed, or one no script
// reaches, gives its place back.
TEST_F(ScriptFiles, HandlesABookHoldsAreBoundedAndTheEnginesFilesStillOpen) {
  // Handles other states of the process hold count too.
  const std::size_t already = scriptbox::openScriptFiles();
  ASSERT_LT(already, scriptbox::kOpenFileBound);
  const std::size_t bound = scriptbox::kOpenFileBound - already;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = rlim_t(openDescriptors()) + bound + 4;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    lua_settop(L, 0);
    if (luaL_dostring(L, "kept = {} for i = 1, 1000 do kept[#kept + 1] = io.open('words.txt') end return #kept") != 0)
      ::_exit(2);
    const bool held = lua_tonumber(L, -1) == double(bound);
    std::vector<unsigned char> bytes;
    const bool engineReads = readWholeFile("words.txt", bytes) && bytes.size() == 8;
    std::fprintf(stderr, "held %g, the engine %s\n", lua_tonumber(L, -1), engineReads ? "reads" : "cannot read");
    ::_exit(held && engineReads ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const int before = openDescriptors();
  run("kept = {} for i = 1, " + std::to_string(bound) +
      " do kept[i] = assert(io.open('words.txt')) end\n"
      "local f, says = io.open('words.txt')\n"
      "local ok, linesSay = pcall(io.lines, 'words.txt')\n"
      "return f == nil and not ok, says, linesSay");
  EXPECT_TRUE(lua_toboolean(L, 1));
  EXPECT_NE(text(2).find("words.txt: too many files open by scripts"), std::string::npos) << text(2);
  EXPECT_NE(text(3).find("too many files open by scripts"), std::string::npos) << text(3);
  EXPECT_EQ(openDescriptors(), before + int(bound));
  EXPECT_EQ(scriptbox::openScriptFiles(), scriptbox::kOpenFileBound);
  // Closed: its place is taken again, and no more.
  run("kept[1]:close() kept[1] = io.open('words.txt') return kept[1] ~= nil and io.open('words.txt') == nil");
  EXPECT_TRUE(lua_toboolean(L, 1));
  // Dropped: collected when the bound is met, so a loop that drops its
  // handles never meets it.
  run("kept = nil local n = 0 for i = 1, 10 * " + std::to_string(bound) +
      " do if io.open('words.txt') then n = n + 1 end end return n");
  EXPECT_EQ(lua_tonumber(L, 1), 10.0 * double(bound));
  run("collectgarbage()");
  EXPECT_EQ(scriptbox::openScriptFiles(), already);
  EXPECT_EQ(openDescriptors(), before);
}

// A page script that tries a refused name every frame is named once, not
// once a frame.
TEST_F(ScriptFiles, ANameRefusedEveryFrameIsTracedOnce) {
  std::filesystem::create_symlink(elsewhere.file("secret.lua"), title.file("Book/out.lua"));
  const std::string page = "function Frame()\n"
                           "  io.open('Book/missing.txt') io.open('Book/out.lua') io.open('words.txt', 'w')\n"
                           "  pcall(io.lines, 'Book/out.lua') loadfile('Book/missing.lua')\n"
                           "end\n";
  ASSERT_EQ(luaL_loadbuffer(L, page.data(), page.size(), "@Page.lua"), 0);
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
  int failed = 0;
  CaptureStdout();
  for (int frame = 0; frame < 600; ++frame) {
    lua_getglobal(L, "Frame");
    if (scriptbox::pcall(L, 0, 0, 0) != 0) ++failed;
    lua_settop(L, 0);
  }
  const std::string traced = GetCapturedStdout();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(sbtest::count(traced, "Book/missing.txt"), 1) << traced;
  EXPECT_EQ(sbtest::count(traced, "Book/out.lua"), 1) << traced;
  EXPECT_EQ(sbtest::count(traced, "words.txt"), 1) << traced;
  EXPECT_EQ(sbtest::count(traced, "Book/missing.lua"), 1) << traced;
  EXPECT_EQ(sbtest::count(traced, "Page.lua:"), 4) << traced;
}

}  // namespace
