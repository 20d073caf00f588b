// Scripts read files of the title folder only, also where a link in the
// folder leads: a link that stays inside works, one that leads out is
// refused to io.open, io.lines, loadfile and dofile alike.
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include <lauxlib.h>
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct ScriptLinks : testing::Test {
  // The title runs in its folder, which is also its root path.
  void SetUp() override {
    setTraceLevel(1);
    oldRoot = File::getRootPath();
    char cwd[4096];
    oldDir = ::getcwd(cwd, sizeof(cwd)) ? cwd : "";
    for (const sbtest::TempDir* d : {&title, &elsewhere}) {
      ASSERT_TRUE(sbtest::writeFile(d->file("words.txt"), "one\ntwo\n"));
      ASSERT_TRUE(sbtest::writeFile(d->file("part.lua"), "return 42"));
    }
    std::filesystem::create_directories(title.file("Inside"));
    // A link that stays inside, written relative: the kernel's rule refuses
    // an absolute link even where it leads back inside.
    std::filesystem::create_directory_symlink("Inside", title.file("In"));
    ASSERT_TRUE(sbtest::writeFile(title.file("Inside/part.lua"), "return 43"));
    std::filesystem::create_directory_symlink(elsewhere.path(), title.file("Out"));
    std::filesystem::create_symlink(elsewhere.file("part.lua"), title.file("outpart.lua"));
    File::setRootPath(title.path().c_str());
    ASSERT_EQ(::chdir(title.path().c_str()), 0);
    L = scriptbox::newState("links");
    scriptbox::openBookLibraries(L);
  }
  void TearDown() override {
    lua_close(L);
    File::setRootPath(oldRoot.c_str());
    ASSERT_EQ(::chdir(oldDir.c_str()), 0);
  }
  // Whether the Lua expression holds (false, and a failure, when it raises).
  bool truth(const std::string& expression) {
    const int status = luaL_dostring(L, ("return " + expression).c_str());
    const bool held = status == 0 && lua_toboolean(L, -1);
    if (status != 0) ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
    lua_settop(L, 0);
    return held;
  }
  sbtest::TempDir title, elsewhere;
  std::string oldRoot, oldDir;
  lua_State* L = nullptr;
};

TEST_F(ScriptLinks, AFileReachedThroughALinkOutOfTheTitleFolderIsRefusedToEveryReader) {
  const std::string refused[] = {
      "io.open('Out/words.txt') == nil",
      "io.open('" + title.file("Out/words.txt") + "') == nil",  // under the title's root path
      "not pcall(io.lines, 'Out/words.txt')",
      "loadfile('outpart.lua') == nil and loadfile('Out/part.lua') == nil",
      "not pcall(dofile, 'Out/part.lua')",
  };
  for (const std::string& expression : refused) {
    CaptureStdout();
    const bool held = truth(expression);
    const std::string said = GetCapturedStdout();
    EXPECT_TRUE(held) << expression;
    EXPECT_NE(said.find("Out"), std::string::npos) << expression << ": the refusal names the file\n" << said;
  }
  const std::string kept[] = {
      "io.open('words.txt'):read('*a') == 'one\\ntwo\\n'",
      "loadfile('In/part.lua')() == 43 and dofile('" + title.file("In/part.lua") + "') == 43",
      "(function() local n = 0 for l in io.lines('In/../words.txt') do n = n + 1 end return n end)() == 2",
  };
  for (const std::string& expression : kept) EXPECT_TRUE(truth(expression)) << expression;
}

}  // namespace
