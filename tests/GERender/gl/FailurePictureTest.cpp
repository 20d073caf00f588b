// Failure pictures of render tests belong to the build, never to the
// working folder the binary happens to run in (a source checkout).
#include "rendertest/GLTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(RenderFailurePictures, GoUnderTheBuildFolderWithOrWithoutTheTestEnvironment) {
  const char* bin = std::getenv("SB_BINARY_DIR");
  ASSERT_NE(bin, nullptr) << "run through CTest";
  std::string build = bin;
  EXPECT_EQ(sbtest::renderFailureFolder(), build + "/render-failures");
  ::unsetenv("SB_BINARY_DIR");  // a binary started by hand
  std::string byHand = sbtest::renderFailureFolder();
  ::setenv("SB_BINARY_DIR", build.c_str(), 1);
  EXPECT_EQ(byHand, build + "/render-failures");
}

}  // namespace
