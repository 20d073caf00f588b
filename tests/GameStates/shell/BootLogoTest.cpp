// The boot logo's way from waiting for the book name to gone, frame by frame.
#include "GameStates/BookApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;
GLTexture* const kTexture = reinterpret_cast<GLTexture*>(0x1000);
bool gHaveImage = true;
bool gFinished = true;

GLTexture* fakeLoad(const char* path) {
  gCalls.push_back(std::string("load ") + path);
  return gHaveImage ? kTexture : nullptr;
}
void fakeRelease(GLTexture*) { gCalls.push_back("release"); }
void fakeDraw(GLTexture*) { gCalls.push_back("draw"); }
bool finished() { return gFinished; }

struct Frame {
  const char* book;
  bool finished;
  bool drawn;
};

TEST(BootLogo, StaysFromTheBookNameUntilASeenLoadHasFinished) {
  gCalls.clear();
  gHaveImage = true;
  BootLogo logo;
  logo.load = fakeLoad;
  logo.release = fakeRelease;
  logo.draw = fakeDraw;
  const Frame frames[] = {
      {"", true, false},     // before Enter: no name, nothing loaded or drawn
      {"Demo", true, true},  // the image is loaded and drawn
      {"Demo", true, true},  // finished before any load: still up
      {"Demo", false, true}, // a load is seen running
      {"Demo", false, true},
      {"Demo", true, false}, // finished: released, gone
      {"Demo", false, false},// later loads never bring it back
      {"Demo", true, false},
  };
  int i = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(i++);
    gFinished = f.finished;
    EXPECT_EQ(logo.Render(f.book, finished), f.drawn);
  }
  EXPECT_FALSE(logo.IsActive());
  EXPECT_EQ(logo.GetTexture(), nullptr);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"load Data/Demo/Logo_Screen/bg1.udi", "draw", "draw", "draw",
                                              "draw", "release"}));
}

TEST(BootLogo, AMissingImageSwitchesTheLogoOffForGood) {
  gCalls.clear();
  gHaveImage = false;
  BootLogo logo;
  logo.load = fakeLoad;
  logo.release = fakeRelease;
  logo.draw = fakeDraw;
  gFinished = false;
  EXPECT_FALSE(logo.Render("Demo", finished));
  EXPECT_FALSE(logo.IsActive());
  gHaveImage = true;
  EXPECT_FALSE(logo.Render("Demo", finished));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"load Data/Demo/Logo_Screen/bg1.udi"}));
}

}  // namespace
