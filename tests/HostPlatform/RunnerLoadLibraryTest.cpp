// The runner loads the library the door opened: a file put at its name after
// the open is not what runs, whether the library is loaded through its
// descriptor or, where the system shows no descriptors as files, through a
// private copy that is gone again once loaded.
#include "LoadLibrary.h"

#include "deviceplatform/Door.h"
#include "support/TestSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

using Load = std::function<void*(int, const std::string&, std::string&)>;

// Opens build 1 of the probe as "probe.so" in its own folder, then puts
// build 2 at that name; `load` gets the descriptor. What the loaded library
// answers.
int answerOfLoaded(const Load& load, std::string& error) {
  sbtest::TempDir dir;
  fs::copy_file(sbtest::env("SB_LOAD_PROBE_1"), dir.file("probe.so"));
  fs::copy_file(sbtest::env("SB_LOAD_PROBE_2"), dir.file("other.so"));
  host::door::Why why;
  const int fd = host::door::openInFolder(dir.path(), "probe.so", &why);
  EXPECT_GE(fd, 0) << why.words();
  if (fd < 0) return -1;
  fs::rename(dir.file("other.so"), dir.file("probe.so"));
  void* handle = load(fd, "probe", error);
  if (!handle) return -1;
  auto answer = reinterpret_cast<int (*)()>(::dlsym(handle, "sbLoadProbe"));
  EXPECT_NE(answer, nullptr);
  return answer ? answer() : -1;
}

TEST(RunnerLoadLibrary, TheFileOpenedIsTheOneLoadedEitherWay) {
  std::string error;
  ASSERT_EQ(answerOfLoaded(runner::loadOpenedLibrary, error), 1) << error;

  // Through the descriptor, where the system shows it as a file.
  sbtest::TempDir probe;
  sbtest::writeFile(probe.file("x"), "x");
  host::door::Why why;
  const int fd = host::door::openInFolder(probe.path(), "x", &why);
  ASSERT_GE(fd, 0);
  const bool shown = runner::descriptorShownAsFile(fd);
  ::close(fd);
  if (shown) {
    ASSERT_EQ(answerOfLoaded(runner::loadByDescriptor, error), 1) << error;
  }

  // Through a private copy, which is removed once loaded.
  sbtest::TempDir temp;
  const Load byCopy = [&temp](int fd, const std::string& name, std::string& e) {
    return runner::loadByCopy(fd, name, temp.path(), e);
  };
  ASSERT_EQ(answerOfLoaded(byCopy, error), 1) << error;
  EXPECT_TRUE(fs::is_empty(temp.path())) << "the copy and its folder are gone";
}

TEST(RunnerLoadLibrary, ACopyThatCannotBeMadeIsNamedAndNothingIsLoaded) {
  sbtest::TempDir dir;
  fs::copy_file(sbtest::env("SB_LOAD_PROBE_1"), dir.file("probe.so"));
  const int fd = host::door::openInFolder(dir.path(), "probe.so", nullptr);
  ASSERT_GE(fd, 0);
  std::string error;
  EXPECT_EQ(runner::loadByCopy(fd, "probe", dir.file("no-such-folder"), error), nullptr);
  EXPECT_NE(error.find("cannot load probe: no private folder for its copy in " + dir.file("no-such-folder")),
            std::string::npos)
      << error;
}

}  // namespace
