// The physics page's camera: after the child has moved the toy, a touch on
// the camera saves a photo of the meadow in the player's photo folder,
// composed by the page script from the page's own pictures: the meadow,
// the sun tile and the fox's ball where it stands in the same frame. As the
// photo is taken the page flashes white and the shutter clicks; the flash
// fades within a moment and is not in the photo.
#include "BookDemo.h"
#include "ToyPage.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace bookdemo;
using bookrun::BookRun;
using bookrun::Input;

// A colour as it comes back from a 5-5-5-1 picture: each channel keeps its
// top 5 bits.
std::uint32_t through5551(std::uint32_t rgb) { return rgb & 0xF8F8F8; }

// The columns of a row that show `colour` (within `tolerance`), as
// [first, last]; {-1, -1} when none does.
std::pair<int, int> columns(const sbtest::Image& img, int y, std::uint32_t colour, int tolerance) {
  int first = -1, last = -1;
  for (int x = 0; x < img.width; ++x)
    if (bookrun::near(bookrun::colourAt(img, x, y), colour, tolerance)) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// The toy's face in a screenshot: the box of the pixels of its red; `left`
// is -1 when none shows. `lightX` is the middle column of its light, which
// stands straight above the ball's middle while the ball is unturned (-1
// when no light shows).
struct Face {
  int left = -1, top = -1, right = -1, bottom = -1;
  int lightX = -1;
  bool shown() const { return left >= 0; }
  // How far the light stands aside from the ball's middle column.
  int lightAside() const { return lightX < 0 ? 0 : std::abs(2 * lightX - left - right) / 2; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool operator==(const Face& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};
std::ostream& operator<<(std::ostream& out, const Face& f) {
  return out << "(" << f.left << ", " << f.top << ")-(" << f.right << ", " << f.bottom << ")";
}
Face faceOf(const sbtest::Image& img) {
  Face f;
  long lightSum = 0, lightCount = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint32_t c = bookrun::colourAt(img, x, y);
      if (bookrun::near(c, kToyColour, 24)) {
        if (!f.shown()) f = {x, y, x, y};
        f.left = std::min(f.left, x);
        f.right = std::max(f.right, x);
        f.bottom = y;
      } else if (bookrun::near(c, kToyLightColour, 16)) {
        lightSum += x;
        ++lightCount;
      }
    }
  if (lightCount > 0) f.lightX = (int)(lightSum / lightCount);
  return f;
}

// How far the ball's red lies in from its picture's square on each side.
constexpr int kRedInset = kToySize / 2 - kToyRedRadius;

// The face of the ball lying on the meadow's floor, however it is turned:
// its red as wide and as tall as its diameter, and as far above the floor
// as it lies in from the square the physics stands on the floor (within
// the pixel or two of the physics' contact and of the red's edge, which the
// picture's filtering blends with the shade around it).
bool onTheFloor(const Face& f) {
  const int side = 2 * kToyRedRadius + 1;
  return f.shown() && std::abs(f.bottom + kRedInset - kToyFloorY) <= 2 && std::abs(f.width() - side) <= 2 &&
         std::abs(f.height() - side) <= 2;
}

// A test for BookRun::watch that holds once the toy's face has stood in the
// same place for kStillFrames frames in a row, there where `where` wants it.
// `trail` keeps the faces seen, for a failure to show.
constexpr int kStillFrames = 12;
std::function<bool(int, const sbtest::Image&)> stillAnd(std::function<bool(const Face&)> where, std::string& trail) {
  auto last = std::make_shared<Face>();
  auto still = std::make_shared<int>(0);
  return [=, &trail](int frame, const sbtest::Image& shot) {
    const Face f = faceOf(shot);
    *still = f.shown() && f == *last ? *still + 1 : 0;
    if (!(f == *last)) {
      std::ostringstream seen;
      seen << frame << " " << f << "\n";
      trail += seen.str();
    }
    *last = f;
    return *still + 1 >= kStillFrames && where(f);
  };
}

// How long a watch waits for the toy: twenty seconds of frames, many times
// what it takes to fall, be flung or hang still.
constexpr int kWithin = 1200;
// The camera's middle, where a child taps it.
constexpr int kCameraTapX = kCameraX + kCameraW / 2, kCameraTapY = kCameraY + kCameraH / 2;
// The frames a run goes on past the camera's tap, for the photo to be saved.
constexpr int kAfterTap = 20;

std::string touch(const char* what, int x, int y) {
  return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
}

// A frame by which the toy stood still, and its face there; `frame` is -1
// when it never did, `trail` then saying where it was.
struct Still {
  long frame = -1;
  Face face;
  std::string trail;
};
// `input` played and watched from frame `from` on: when the toy first stands
// still where `where` wants it.
Still stillFrom(BookRun& book, const std::vector<Input>& input, long from, const std::function<bool(const Face&)>& where) {
  Still still;
  still.frame = book.watch(input, (int)from, kWithin, stillAnd(where, still.trail)).frame;
  sbtest::Image shot;
  if (still.frame >= 0 && book.screenshot((int)still.frame, shot)) still.face = faceOf(shot);
  return still;
}
// The book opened on the physics page: when the toy, fallen as the page
// landed, lies still on the floor.
Still fallen(BookRun& book) {
  if (!bookrun::titleStartingAt(book.work(), 0, 2)) return {-1, {}, "the title's copy could not be made"};
  return stillFrom(book, {}, 0, onTheFloor);
}

// `input` played again with the camera tapped in the frame after the one
// whose screenshot showed the toy lying still (`still`): that frame's
// screenshot in this run (the same: runs on the virtual clock play alike)
// and the photo.
void photographed(BookRun& book, std::vector<Input> input, const Still& still, sbtest::Image& shot,
                  sbtest::Image& photo) {
  for (const Input& i : bookrun::tap(still.frame + 1, kCameraTapX, kCameraTapY)) input.push_back(i);
  const bookrun::RunResult r = book.run((int)still.frame + 1 + kAfterTap, input, {(int)still.frame});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  EXPECT_NE(r.out.find(std::string("Photo: ") + kPhotoName + " saved\n"), std::string::npos) << r.out;
  ASSERT_TRUE(book.screenshot((int)still.frame, shot));
  ASSERT_EQ(faceOf(shot), still.face) << "the run played as the watched one";
  ASSERT_TRUE(sbtest::readPng(book.work() + "/players/1/Photos/" + kPhotoName, photo));
}

TEST(PhotoE2E, TheCameraSavesAPhotoOfTheSunAndTheToyWhereTheChildLeftIt) {
  // The toy falls as the page lands and comes to rest on the floor, under
  // where it started; once it lies still it is pulled to the right along the
  // floor and let go; once it lies still again the camera is touched.
  BookRun book;
  const Still fell = fallen(book);
  ASSERT_GE(fell.frame, 0) << "the toy never came to rest on the floor; its face:\n" << fell.trail;
  const Face& rest = fell.face;
  EXPECT_NEAR(rest.left, kToyStartX + kRedInset, 1) << "it fell straight down";
  const int restY = (rest.top + rest.bottom) / 2, startX = (rest.left + rest.right) / 2, toX = startX + 90;
  const long down = fell.frame + 1, up = down + 25;
  std::vector<Input> input = {{down, touch("touch-down", startX, restY)}, {down + 2, touch("touch-move", startX + 1, restY)}};
  for (int step = 1; step <= 6; ++step)
    input.push_back({down + 2 + 3 * step, touch("touch-move", startX + (toX - startX) * step / 6, restY - 8)});
  input.push_back({up, touch("touch-up", toX, restY - 8)});
  const Still settled = stillFrom(book, input, up, onTheFloor);
  ASSERT_GE(settled.frame, 0) << "the toy never came to rest after the drag; its face:\n" << settled.trail;
  EXPECT_GT(settled.face.left, rest.right) << "the drag moved it to the right, past where it lay";

  sbtest::Image shot, photo;
  photographed(book, input, settled, shot, photo);
  if (HasFatalFailure()) return;
  ASSERT_EQ(photo.width, 480);
  ASSERT_EQ(photo.height, 272);

  // The toy where the screen shows it, moved from where it fell; its
  // colours those of its 5-5-5-1 picture.
  const int row = restY + kToySize / 4;  // the ball's red, clear of its light
  const std::pair<int, int> onScreen = columns(shot, row, kToyColour, 24);
  ASSERT_GE(onScreen.first, 0) << "the toy is on the floor";
  EXPECT_GT(onScreen.first, kToyStartX + kToySize / 2) << "the drag moved it";
  const std::pair<int, int> inPhoto = columns(photo, row, through5551(kToyColour), 0);
  EXPECT_NEAR(inPhoto.first, onScreen.first, 2);
  EXPECT_NEAR(inPhoto.second, onScreen.second, 2);
  EXPECT_EQ(columns(photo, row - kToySize, through5551(kToyColour), 0).first, -1) << "nothing above the toy";

  // The sun tile where the page shows it: the sun in its middle, sky at its
  // corner.
  EXPECT_EQ(bookrun::colourAt(photo, kSunX + kSunSize / 2, kSunY + kSunSize / 2), through5551(kSunColour));
  EXPECT_EQ(bookrun::colourAt(photo, kSunX + 2, kSunY + 2), through5551(kSkyColour));

  // The meadow behind them (beside the toy, past its shaded rim: the ball
  // is round, the clear corners of its picture left out), to every edge,
  // also where the screen shows the book's band and buttons over it: the
  // photo is of the page.
  const int rim = toyHalfWidth(kToyRadius, kToySize / 4) - toyHalfWidth(kToyRedRadius, kToySize / 4) + 2;
  for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {4, 4}, {240, 150}, {kCameraX + 4, kCameraY + 4}, {30, 40},
                             {470, 260}, {479, 271}, {onScreen.first - rim, row}, {onScreen.second + rim, row},
                             {(onScreen.first + onScreen.second) / 2 - kToySize / 2 + 3, kToyFloorY - kToySize + 3}})
    EXPECT_EQ(bookrun::colourAt(photo, x, y), through5551(kMeadowColour)) << x << ", " << y;
}

// The page under a flash: kFlashAlpha of white over the meadow or the
// toy, nearly white whatever the colour under it.
bool flashed(std::uint32_t c) { return bookrun::near(c, 0xFFFFFF, (int)(255 * (1 - kFlashAlpha)) + 3); }

TEST(PhotoE2E, TheCameraFlashesAndClicksAsThePhotoIsTakenAndThePhotoHasNoFlash) {
  // The camera is touched once the toy, fallen as the page landed, lies
  // still on the floor under where it started; the shutter's click starting
  // (the journal records it with the frame after the touch's, or a frame or
  // two later) is the moment the flash is looked for.
  constexpr int kShots = 40, kClickLate = 8;
  const std::string shutter = bookrun::soundStart(kShutterFile);
  BookRun book;
  const Still fell = fallen(book);
  ASSERT_GE(fell.frame, 0) << "the toy never came to rest on the floor; its face:\n" << fell.trail;
  const int touched = (int)fell.frame + 1;
  book.logDrawCalls();
  const bookrun::RunResult r = book.run(touched + kClickLate + 2 * kShots, bookrun::tap(touched, kCameraTapX, kCameraTapY),
                                        bookrun::everyFrame(touched - 2, touched + kClickLate + kShots));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const long clicked = bookrun::journalFrameOf(book.timedJournal(), shutter);
  ASSERT_GE(clicked, touched) << "no click after the touch\n" << book.timedJournal();
  ASSERT_LE(clicked, touched + kClickLate) << "the click long after the touch";
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  EXPECT_NE(r.out.find(std::string("Photo: ") + kPhotoName + " saved\n"), std::string::npos) << r.out;
  // One click, heard once.
  EXPECT_EQ(sbtest::count(book.timedJournal(), shutter), 1);

  // Points of the meadow all over the screen, clear of the page's buttons
  // and text, and one on the toy: each of them white in the frames of the
  // flash, the page's own colour before and after.
  const std::pair<int, int> meadow[] = {{4, 100}, {240, 150}, {430, 140}, {150, 260}};
  std::vector<std::pair<int, int>> points(std::begin(meadow), std::end(meadow));
  points.push_back({kToyStartX + kToySize / 2, kToyFloorY - kToySize / 4});
  auto whiteAt = [&](long frame) {
    sbtest::Image shot;
    if (!book.screenshot((int)frame, shot)) return -1;
    int white = 0;
    for (const auto& [x, y] : points) white += flashed(bookrun::colourAt(shot, x, y));
    return white;
  };
  const int count = (int)points.size();
  EXPECT_EQ(whiteAt(touched - 1), 0) << "no flash before the touch";
  // The flash in the frame of the touch (the one before the click's
  // record) or the next, held a few frames and gone within the flash's
  // length (and a frame or two).
  const long first = whiteAt(clicked - 1) == count ? clicked - 1 : clicked;
  EXPECT_EQ(whiteAt(first), count) << "the flash at frame " << first << ", the click at " << clicked;
  EXPECT_EQ(whiteAt(first + 3), count) << "held";
  const long gone = first + (long)(kFlashSeconds * 60) + 3;
  for (long frame = gone; frame <= clicked + kShots; frame += 4) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot((int)frame, shot));
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 240, 150), kMeadowColour, 16)) << "the meadow again at " << frame;
  }
  // The flash kept the page to its draw calls, in every frame.
  const std::vector<int> calls = bookrun::drawCalls(book.drawCallLog());
  ASSERT_GT(calls.size(), (std::size_t)(kClickLate + 2 * kShots));
  EXPECT_LE(*std::max_element(calls.begin(), calls.end()), bookrun::kDrawCallsAtMost);

  // The photo is of the meadow, not of the flash.
  sbtest::Image photo;
  ASSERT_TRUE(sbtest::readPng(book.work() + "/players/1/Photos/" + kPhotoName, photo));
  for (const auto& [x, y] : meadow)
    EXPECT_EQ(bookrun::colourAt(photo, x, y), through5551(kMeadowColour)) << x << ", " << y;
  EXPECT_EQ(bookrun::colourAt(photo, points.back().first, points.back().second), through5551(kToyColour));
}

TEST(PhotoE2E, AToyLeftTurnedIsInThePhotoWhereTheScreenShowsIt) {
  // The toy, at rest, lifted by its top left corner: once it hangs still
  // from the finger, turned, it is let go; once it lies still on the floor
  // again, the camera is touched.
  BookRun book;
  const Still fell = fallen(book);
  ASSERT_GE(fell.frame, 0) << "the toy never came to rest on the floor; its face:\n" << fell.trail;
  const int cornerX = fell.face.left - kRedInset + 2, cornerY = fell.face.top - kRedInset + 2;
  const long down = fell.frame + 1;
  std::vector<Input> input = {{down, touch("touch-down", cornerX, cornerY)},
                              {down + 5, touch("touch-move", cornerX + 1, cornerY)},
                              {down + 15, touch("touch-move", 240, 120)},
                              {down + 25, touch("touch-move", 240, 70)}};
  // Hanging turned: its light well aside from its middle, clear of the floor.
  const auto hanging = [](const Face& f) { return f.lightAside() > 3 && f.bottom < kToyFloorY - kToySize / 2; };
  const Still hung = stillFrom(book, input, down + 25, hanging);
  ASSERT_GE(hung.frame, 0) << "the toy never hung still from the finger; its face:\n" << hung.trail;
  input.push_back({hung.frame + 1, touch("touch-up", 240, 70)});
  const Still settled = stillFrom(book, input, hung.frame + 1, onTheFloor);
  ASSERT_GE(settled.frame, 0) << "the toy never came to rest after it was let go; its face:\n" << settled.trail;

  sbtest::Image shot, photo;
  photographed(book, input, settled, shot, photo);
  if (HasFatalFailure()) return;
  // The toy's row and column through its middle, on the screen and in the photo.
  const int row = kToyFloorY - kToySize / 4;
  const std::pair<int, int> onScreen = columns(shot, row, kToyColour, 24);
  ASSERT_GE(onScreen.first, 0) << "the toy is on the floor";
  const std::pair<int, int> inPhoto = columns(photo, row, through5551(kToyColour), 0);
  EXPECT_NEAR(inPhoto.first, onScreen.first, 2);
  EXPECT_NEAR(inPhoto.second, onScreen.second, 2);
  EXPECT_EQ(columns(photo, row + kToySize / 2, through5551(kToyColour), 0).first, -1) << "nothing below the toy";
}

}  // namespace
