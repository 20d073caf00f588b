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
#include <iterator>
#include <string>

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

// A run of the book opened on the physics page whose input is written for
// the frame the page's touch hint sounds as it lands (frame 8 in runs opened
// on it), and moves with it (bookrun::runStaged), as do the run's `frames`
// and its screenshot of `shot`, returned where it came.
bookrun::StagedRun played(const std::vector<Input>& input, int frames, int& shot) {
  const std::vector<bookrun::Stage> landed = {
      {"the physics page", bookrun::soundStart("hint_show.wav"), 8, input, true}};
  const int written = shot;
  return bookrun::runStaged(landed, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 0, 2)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    shot = written + (int)moved[0];
    return book.run(frames + (int)moved[0], bookrun::placed(landed, moved), {shot});
  });
}

TEST(PhotoE2E, TheCameraSavesAPhotoOfTheSunAndTheToyWhereTheChildLeftIt) {
  // The toy, at rest once the page has landed, is pulled to the right along
  // the floor and let go; once it has settled the camera is touched.
  const int restY = kToyFloorY - kToySize / 2, startX = kToyStartX + kToySize / 2, toX = startX + 90;
  std::vector<Input> input = {{320, "touch-down " + std::to_string(startX) + " " + std::to_string(restY)},
                              {322, "touch-move " + std::to_string(startX + 1) + " " + std::to_string(restY)}};
  for (int step = 1; step <= 6; ++step)
    input.push_back({322 + 3 * step, "touch-move " + std::to_string(startX + (toX - startX) * step / 6) + " " +
                                         std::to_string(restY - 8)});
  input.push_back({345, "touch-up " + std::to_string(toX) + " " + std::to_string(restY - 8)});
  for (const Input& i : bookrun::tap(450, kCameraX + kCameraW / 2, kCameraY + kCameraH / 2)) input.push_back(i);
  int touched = 449;  // the screen as the camera is touched, before its flash
  const bookrun::StagedRun s = played(input, 470, touched);
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  EXPECT_NE(r.out.find(std::string("Photo: ") + kPhotoName + " saved\n"), std::string::npos) << r.out;

  sbtest::Image shot, photo;
  ASSERT_TRUE(book.screenshot(touched, shot));
  ASSERT_TRUE(sbtest::readPng(book.work() + "/players/1/Photos/" + kPhotoName, photo));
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
  // The camera is touched once the page has landed; the shutter's click
  // starting (the journal records it with the frame after the touch's) is
  // the moment the flash is looked for, and the run's screenshots and its
  // end move with it.
  constexpr int kTouch = 200, kShots = 40;
  const std::string shutter = bookrun::soundStart(kShutterFile);
  const std::vector<bookrun::Stage> stages = {
      {"the physics page", bookrun::soundStart("hint_show.wav"), 8,
       bookrun::tap(kTouch, kCameraX + kCameraW / 2, kCameraY + kCameraH / 2), true},
      {"the shutter's click", shutter, kTouch + 1, {}, true}};
  long clicked = 0;
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 0, 2)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    book.logDrawCalls();
    clicked = kTouch + 1 + moved[1];
    return book.run((int)clicked + 2 * kShots, bookrun::placed(stages, moved),
                    bookrun::everyFrame((int)clicked - 2, (int)clicked + kShots));
  });
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const BookRun& book = *s.book;
  EXPECT_EQ(bookrun::failureLines(s.result.out), "");
  EXPECT_NE(s.result.out.find(std::string("Photo: ") + kPhotoName + " saved\n"), std::string::npos) << s.result.out;
  // One click, heard once.
  EXPECT_EQ(bookrun::occurrences(book.timedJournal(), shutter), 1u);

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
  EXPECT_EQ(whiteAt(clicked - 2), 0) << "no flash before the touch";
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
  ASSERT_GT(calls.size(), (std::size_t)kTouch);
  EXPECT_LE(*std::max_element(calls.begin(), calls.end()), bookrun::kDrawCallsAtMost);

  // The photo is of the meadow, not of the flash.
  sbtest::Image photo;
  ASSERT_TRUE(sbtest::readPng(book.work() + "/players/1/Photos/" + kPhotoName, photo));
  for (const auto& [x, y] : meadow)
    EXPECT_EQ(bookrun::colourAt(photo, x, y), through5551(kMeadowColour)) << x << ", " << y;
  EXPECT_EQ(bookrun::colourAt(photo, points.back().first, points.back().second), through5551(kToyColour));
}

TEST(PhotoE2E, AToyLeftTurnedIsInThePhotoWhereTheScreenShowsIt) {
  // The toy, at rest, lifted by its top left corner: it hangs from the
  // finger, turned; let go, it lands on another side than it fell on.
  const int cornerX = kToyStartX + 2, cornerY = kToyFloorY - kToySize + 2;
  std::vector<Input> input = {{320, "touch-down " + std::to_string(cornerX) + " " + std::to_string(cornerY)},
                              {325, "touch-move " + std::to_string(cornerX + 1) + " " + std::to_string(cornerY)},
                              {335, "touch-move 240 120"},
                              {345, "touch-move 240 70"},
                              {440, "touch-up 240 70"}};
  for (const Input& i : bookrun::tap(720, kCameraX + kCameraW / 2, kCameraY + kCameraH / 2)) input.push_back(i);
  int touched = 719;  // the screen as the camera is touched, before its flash
  const bookrun::StagedRun s = played(input, 740, touched);
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const BookRun& book = *s.book;
  sbtest::Image shot, photo;
  ASSERT_TRUE(book.screenshot(touched, shot));
  ASSERT_TRUE(sbtest::readPng(book.work() + "/players/1/Photos/" + kPhotoName, photo));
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
