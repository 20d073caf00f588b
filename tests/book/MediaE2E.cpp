// The demo book's media and HUD extras end to end: the read-mode button's
// read to me, which reads a page and turns to the next by itself; the
// drawing page's music (MIDI) and ambience (Ogg Vorbis), heard in the run's
// sound, silenced while the game records and given back afterwards; the
// touch hint of the physics page, shown at landing, gone once the toy has
// been dragged, and back after the child has been idle on a later visit;
// the film button's breakable video and the page's tutorial record; the
// microphone widget, installed by the launcher, recording the child for the
// page's reading.
#include "BookDemo.h"
#include "MicrophoneScreen.h"
#include "ToyPage.h"
#include "support/BookRun.h"
#include "support/SoundFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using bookrun::BookRun;
using bookrun::Input;
using bookrun::toneLevel;

void add(std::vector<Input>& to, const std::vector<Input>& more) { to.insert(to.end(), more.begin(), more.end()); }

double seconds(int frame) { return frame / 60.0; }

TEST(MediaE2E, ReadToMeReadsThePageAndTurnsToTheNextByItself) {
  // The book opens on Meadow1; once it has landed (its touch hint sounds)
  // the read-mode button goes from reading aloud to read to me. Nothing else
  // is touched. The screenshots move with the page's landing.
  const std::vector<bookrun::Stage> landed = {{"Meadow1", bookrun::soundStart("hint_show.wav"), 7,
                                               bookrun::tap(300, bookdemo::kHudReadModeX, bookdemo::kHudReadModeY), true}};
  int m = 0;  // how far the page's landing moved the frames written below
  std::vector<int> shots;
  const bookrun::StagedRun s = bookrun::runStaged(landed, [&](BookRun& book, const std::vector<long>& moved) {
    m = (int)moved[0];
    // Meadow2 has nothing to read: it shows only for a moment.
    shots = {299 + m};
    for (int f = 304; f <= 900; f += 4) shots.push_back(f + m);
    return book.run(901 + m, bookrun::placed(landed, moved), shots);
  });
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  EXPECT_NE(r.out.find("HUD: read mode 0"), std::string::npos);
  // Three pages read, one without narration, and nothing reported failing.
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(299 + m, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 0);
  int meadow2 = -1, river1 = -1;
  for (std::size_t i = 1; i < shots.size(); ++i) {
    ASSERT_TRUE(book.screenshot(shots[i], shot));
    const int page = bookrun::pageShown(shot);
    if (page == 1 && meadow2 < 0) meadow2 = shots[i];
    if (page == 2 && river1 < 0) river1 = shots[i];
  }
  EXPECT_GT(meadow2, 0) << "the first page turned by itself";
  EXPECT_GT(river1, meadow2) << "and so did the next one";
  // Meadow1's touch hint asks for its reading: shown when the page landed,
  // it is gone while the page is read to the child.
  const int hintX = 458, hintY = 114;  // the star's middle, under the menu
  const auto hintShown = [&](int frame) {
    sbtest::Image s;
    EXPECT_TRUE(book.screenshot(frame, s));
    const std::uint32_t c = bookrun::colourAt(s, hintX, hintY);
    return bookrun::near(c, 0xFFDC32, 24) || bookrun::near(c, 0xFFFFFF, 8);
  };
  EXPECT_TRUE(hintShown(299 + m)) << "shown when the page lands";
  for (int f = 340 + m; f < meadow2; f += 4) EXPECT_FALSE(hintShown(f)) << "the hint shows at frame " << f << " over the reading";
}

TEST(MediaE2E, MusicAndAmbienceAreHeardSilencedWhileRecordingAndGivenBack) {
  // The drawing game's tape records from frame 420 to 540, written for its
  // music's start (frame 6 in runs opened on its page); the run and the
  // times listened to move with it.
  std::vector<Input> input = bookrun::tap(420, 332, 88);
  add(input, bookrun::tap(540, 332, 88));
  const std::vector<bookrun::Stage> music = {{"the drawing game's music", bookrun::soundStart("tune.mid"), 6, input, true}};
  const bookrun::StagedRun s = bookrun::runStaged(music, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 3, 1)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    return book.run(800 + (int)moved[0], bookrun::placed(music, moved), {});
  });
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_NE(r.out.find("MiniGame event OffRecord_btn"), std::string::npos);
  const std::vector<std::int16_t> wav = s.book->wavSamples();
  const auto at = [&s](int written) { return seconds(written + (int)s.moved[0]); };
  // The breeze (220 and 330 Hz) swells over two seconds: whole swells are
  // compared. The tune's G (392 Hz) is heard somewhere in four seconds.
  const double breezeBefore = toneLevel(wav, at(120), 4.0, 220), breezeDuring = toneLevel(wav, at(440), 1.5, 220),
               breezeAfter = toneLevel(wav, at(560), 2.0, 220);
  double tuneBefore = 0, tuneDuring = toneLevel(wav, at(440), 1.5, 392);
  for (double t = at(120); t < at(360); t += 0.5) tuneBefore = std::max(tuneBefore, toneLevel(wav, t, 0.5, 392));
  double tuneAfter = 0;
  for (double t = at(560); t < at(800) - 0.5; t += 0.5) tuneAfter = std::max(tuneAfter, toneLevel(wav, t, 0.5, 392));
  // (The breeze, a loop, sits 8 dB under the narration: some 140 at 220 Hz
  // over whole swells, against 20 when it is held.)
  EXPECT_GT(breezeBefore, 140) << "the ambience plays";
  EXPECT_GT(tuneBefore, 50) << "the music plays";
  EXPECT_LT(breezeDuring, 20) << "no ambience while the microphone records";
  EXPECT_LT(tuneDuring, 10) << "no music while the microphone records";
  EXPECT_GT(breezeAfter, 140) << "the ambience given back";
  EXPECT_GT(tuneAfter, 50) << "the music given back";
}

TEST(MediaE2E, TheTouchHintGoesOnceFollowedAndComesBackAfterIdlenessOnTheNextVisit) {
  using namespace bookdemo;
  const int hintX = 458, hintY = 114;  // the star's middle, under the menu
  const int restY = kToyFloorY - kToySize / 2, startX = kToyStartX + kToySize / 2;
  // The toy dragged a little to the right once the page has landed (its
  // touch hint sounds); then back a page and, once Meadow1 has landed (its
  // own hint sounds), forward again, and no input after that. The
  // screenshots move with the landing they follow: the physics page's,
  // Meadow1's, and the physics page's again (its ambience starts).
  std::vector<Input> input = {{320, "touch-down " + std::to_string(startX) + " " + std::to_string(restY)},
                              {322, "touch-move " + std::to_string(startX + 1) + " " + std::to_string(restY)},
                              {330, "touch-move " + std::to_string(startX + 60) + " " + std::to_string(restY - 40)},
                              {340, "touch-up " + std::to_string(startX + 60) + " " + std::to_string(restY - 40)}};
  add(input, bookrun::tap(440, 24, 248));  // back to Meadow1
  const std::vector<bookrun::Stage> landed = {
      {"the physics page", bookrun::soundStart("hint_show.wav"), 8, input, true},
      {"Meadow1", bookrun::soundStart("hint_show.wav"), 441, bookrun::tap(520, kNextX, kNextY), true},
      {"the physics page again", bookrun::soundStart("breeze.ogg"), 522, {}, true}};
  std::vector<int> at;  // the screenshots' frames, as the stages came
  const bookrun::StagedRun s = bookrun::runStaged(landed, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 0, 2)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    at = {300 + (int)moved[0], 420 + (int)moved[0], 500 + (int)moved[1],
          600 + (int)moved[2], 880 + (int)moved[2], 959 + (int)moved[2]};
    return book.run(960 + (int)moved[2], bookrun::placed(landed, moved), at);
  });
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const BookRun& book = *s.book;
  const std::uint32_t star = 0xFFDC32, lit = 0xFFFFFF;
  const auto hintShown = [&](int frame) {
    sbtest::Image shot;
    EXPECT_TRUE(book.screenshot(frame, shot));
    const std::uint32_t c = bookrun::colourAt(shot, hintX, hintY);
    return bookrun::near(c, star, 24) || bookrun::near(c, lit, 8);
  };
  EXPECT_TRUE(hintShown(at[0])) << "shown when the page lands";
  EXPECT_FALSE(hintShown(at[1])) << "gone once the toy was dragged";
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(at[2], shot));
  EXPECT_EQ(bookrun::pageShown(shot), 0);
  ASSERT_TRUE(book.screenshot(at[3], shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);
  EXPECT_FALSE(hintShown(at[3])) << "a followed hint waits for idleness";
  EXPECT_TRUE(hintShown(at[5])) << "and comes back after five idle seconds";
}

// A picture of the film in a screenshot: its sky in the top corner (any
// time from dawn to day) and the top row of its sun on the middle column
// (-1: no film shown).
int filmSunTop(const sbtest::Image& shot) {
  using namespace bookdemo;
  bool sky = false;
  for (int step = 0; step <= 100 && !sky; ++step)
    sky = bookrun::near(bookrun::colourAt(shot, 8, 8), filmSky(step / 100.0), 10);
  if (!sky || !bookrun::near(bookrun::colourAt(shot, 8, kFilmGroundY + 20), kFilmGround, 10)) return -1;
  for (int y = 0; y < kFilmGroundY; ++y)
    if (bookrun::near(bookrun::colourAt(shot, kFilmSunX, y), kFilmSun, 24)) return y;
  return -1;
}

// The film's stages on the physics page: the page landed (its touch hint
// sounds, frame 8 in runs opened on it), then the film started (the page's
// ambience paused for it, frame 301 when the button is touched at 300).
constexpr long kFilmStarts = 301;
std::vector<bookrun::Stage> filmStages(std::vector<Input> onPage, std::vector<Input> duringFilm) {
  return {{"the physics page", bookrun::soundStart("hint_show.wav"), 8, std::move(onPage), true},
          {"the film", "PauseAudio ", kFilmStarts, std::move(duringFilm), true}};
}

TEST(MediaE2E, TheFilmButtonPlaysAVideoThatATouchBreaks) {
  using bookdemo::kFilmNotes;
  // The film at 5 s; a touch breaks it off at 6.5 s, a second and a half
  // before its own end. The touches, the screenshots and the times listened
  // to are written for the page's landing and the film's start, and move
  // with them.
  const int film = 300, broken = 390;
  const std::vector<bookrun::Stage> first =
      filmStages(bookrun::tap(film, bookdemo::kFilmX + 16, bookdemo::kFilmY + 12), bookrun::tap(broken, 240, 120));
  int m = 0, v = 0;  // how far the page's landing and the film's start moved
  const bookrun::StagedRun s = bookrun::runStaged(first, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 0, 2)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    m = (int)moved[0];
    v = (int)moved[1];
    return book.run(480 + v, bookrun::placed(first, moved), {film - 2 + m, film + 30 + v, film + 75 + v, broken + 30 + v});
  });
  ASSERT_EQ(s.failure, "");
  bookrun::RunResult r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  BookRun& book = *s.book;
  EXPECT_EQ(bookrun::failureLines(r.out + r.err), "");
  EXPECT_NE(r.out.find("Media: the film button's tutorial, first visit"), std::string::npos);
  EXPECT_NE(r.out.find("Media: video started"), std::string::npos);
  // The film full screen over the page, its sun rising; the page once the
  // touch broke it off.
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(film - 2 + m, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);
  EXPECT_EQ(filmSunTop(shot), -1);
  ASSERT_TRUE(book.screenshot(film + 30 + v, shot));
  const int early = filmSunTop(shot);
  EXPECT_GT(early, 0) << "the film half a second in";
  EXPECT_EQ(bookrun::pageShown(shot), -1);
  ASSERT_TRUE(book.screenshot(film + 75 + v, shot));
  const int later = filmSunTop(shot);
  EXPECT_GT(later, 0);
  EXPECT_LT(later, early - 20) << "the sun has risen";
  ASSERT_TRUE(book.screenshot(broken + 30 + v, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1);
  EXPECT_EQ(filmSunTop(shot), -1);
  // The film's notes in the mix while it plays, the page's sound (the
  // ambience) paused for it and back once it was broken off.
  const std::vector<std::int16_t> wav = book.wavSamples();
  EXPECT_GT(toneLevel(wav, seconds(240 + m), 0.9, 220), 85) << "the ambience before the video";
  EXPECT_LT(toneLevel(wav, seconds(240 + m), 0.9, kFilmNotes[0]), 20) << "no film before the button";
  EXPECT_GT(toneLevel(wav, seconds(film + v) + 0.1, 0.8, kFilmNotes[0]), 300) << "the film's first note";
  EXPECT_GT(toneLevel(wav, seconds(film + v) + 1.1, 0.3, kFilmNotes[1]), 300) << "its second note";
  EXPECT_LT(toneLevel(wav, seconds(film + v) + 0.1, 0.8, 220), 20) << "the ambience paused while the video plays";
  EXPECT_LT(toneLevel(wav, seconds(broken + v) + 0.2, 1.0, kFilmNotes[1]), 20) << "the film's sound ends with it";
  EXPECT_GT(toneLevel(wav, seconds(broken + v) + 0.2, 0.8, 220), 85) << "back once the touch broke the video off";

  // A second visit (by the same player: each of its runs starts from the
  // player's data the first left) finds the tutorial seen; the film left
  // alone ends by itself after its three seconds and the page comes back.
  const std::vector<bookrun::Stage> second = filmStages(bookrun::tap(film, bookdemo::kFilmX + 16, bookdemo::kFilmY + 12), {});
  const bookrun::StagedRun t = bookrun::runStaged(second, [&](BookRun& again, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(again.work(), 0, 2)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    std::filesystem::copy(book.work() + "players", again.work() + "players", std::filesystem::copy_options::recursive);
    v = (int)moved[1];
    return again.run(560 + v, bookrun::placed(second, moved), {film + 150 + v, film + 220 + v});
  });
  ASSERT_EQ(t.failure, "");
  r = t.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("Media: the film button's tutorial"), std::string::npos);
  ASSERT_TRUE(t.book->screenshot(film + 150 + v, shot));
  EXPECT_GT(filmSunTop(shot), 0) << "the film near its end";
  ASSERT_TRUE(t.book->screenshot(film + 220 + v, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1) << "the page once the film is over";
  EXPECT_GT(toneLevel(t.book->wavSamples(), seconds(film + v) + 2.2, 0.6, kFilmNotes[2]), 300) << "its last note";
}

// Taps on the film button at run times (a down, then an up 0.04 s later).
std::vector<Input> filmTaps(const std::vector<double>& downs) {
  const std::string at = " " + std::to_string(bookdemo::kFilmX + 16) + " " + std::to_string(bookdemo::kFilmY + 12);
  std::vector<Input> input;
  for (double down : downs) {
    input.push_back(bookrun::at(down, "touch-down" + at));
    input.push_back(bookrun::at(down + 0.04, "touch-up" + at));
  }
  return input;
}

// On frames of a quarter second (a slow device) the touches made during a
// frame are read at the next one, and the film's first picture is shown at
// the end of the frame that started it.
const char* const kSlowFrames = "250";
// The frame that reads a touch made at `seconds` of run time.
long frameReading(double seconds) { return bookrun::frameAtSeconds(kSlowFrames, seconds) + 1; }

TEST(MediaE2E, ADoubleTapOnTheFilmButtonPlaysTheFilmOnLongFrames) {
  // A child taps the film button twice in a row on a slow device: the second
  // tap is made before the film's first picture is on the screen, read in
  // the frame that starts the film or in the next (made while that frame
  // drew the picture). It is no touch on a film the child has seen: the
  // film plays on.
  const struct {
    const char* what;
    double first, second;
  } cases[] = {{"both taps read in the frame that starts the film", 6.01, 6.10},
               {"the second made while that frame drew the film's first picture", 6.20, 6.30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(frameReading(c.first), 25);
    ASSERT_EQ(frameReading(c.second), c.first == 6.01 ? 25 : 26);
    BookRun book;
    book.setFrameTimes(kSlowFrames);
    ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 0, 2));
    const std::vector<int> shots = {27, (int)frameReading(7.5), (int)frameReading(10.0)};
    const bookrun::RunResult r = book.run(shots.back() + 2, filmTaps({c.first, c.second}), shots);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(sbtest::count(r.out, "Media: video started"), 1) << r.out;
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(shots[0], shot));
    const int early = filmSunTop(shot);
    EXPECT_GT(early, 0) << "the film half a second after it started";
    ASSERT_TRUE(book.screenshot(shots[1], shot));
    const int later = filmSunTop(shot);
    EXPECT_GT(later, 0) << "the film a second and a half after the taps";
    EXPECT_LT(later, early) << "its sun rising";
    ASSERT_TRUE(book.screenshot(shots[2], shot));
    EXPECT_EQ(bookrun::pageShown(shot), 1) << "the page once the film has played";
    EXPECT_GT(toneLevel(book.wavSamples(), 7.6, 0.3, bookdemo::kFilmNotes[1]), 300) << "the film's second note";
  }
}

TEST(MediaE2E, ATouchAfterTheFilmsFirstPictureBreaksItAtOnceOnLongFrames) {
  // The film started by a tap read at frame 25 shows its first picture at
  // that frame's end; a touch made after it, a quarter of a second into the
  // film, breaks it off in the frame that reads it, long frames or not.
  ASSERT_EQ(frameReading(6.01), 25);
  const long read = frameReading(6.55);
  ASSERT_EQ(read, 27);
  BookRun book;
  book.setFrameTimes(kSlowFrames);
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 0, 2));
  const bookrun::RunResult r = book.run((int)read + 4, filmTaps({6.01, 6.55}), {(int)read - 1, (int)read});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(sbtest::count(r.out, "Media: video started"), 1) << r.out;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot((int)read - 1, shot));
  EXPECT_EQ(bookrun::pageShown(shot), -1) << "the film over the page before the touch";
  ASSERT_TRUE(book.screenshot((int)read, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 1) << "the page in the frame that read the touch";
  EXPECT_EQ(filmSunTop(shot), -1);
}

// A recording's samples: empty (and a rate of 0) when it is no 16-bit mono
// PCM WAV.
sbtest::Sound readRecording(const std::string& path) {
  sbtest::Sound r;
  if (!sbtest::readSound(path, r) || !r.pcm16Wav || r.channels != 1) return sbtest::Sound();
  return r;
}

TEST(MediaE2E, TheMicrophoneWidgetRecordsTheChildWhoseReadingThePageThenPlays) {
  using namespace bookdemo;
  namespace fs = std::filesystem;
  const int kTone = 600;  // what the microphone hears
  // Meadow1: the microphone button at 5 s, the widget's "done" two seconds
  // later, then the page's read button. All of it is written for the
  // page's landing (its touch hint sounds) and moves with it, as do the
  // screenshots and the times listened to (the widget's own calls carry
  // no time in the journal).
  const int mic = 300, done = 420, read = 520;
  int m = 0;  // how far the page's landing moved them
  std::vector<Input> input = bookrun::tap(mic, kMicButtonX + 20, kMicButtonY + 20);
  add(input, bookrun::tap(done, micwidget::kDoneX + 50, micwidget::kDoneY + 50));
  add(input, bookrun::tap(read, kReadButtonX + 20, kReadButtonY + 20));
  // Then the next page, which the child never recorded: it reads as it
  // would without any recording, and nothing says a sound failed.
  add(input, bookrun::tap(700, kNextX, kNextY));
  input.push_back({760, "exit"});
  const std::vector<bookrun::Stage> landed = {{"Meadow1", bookrun::soundStart("hint_show.wav"), 7, input, true}};
  const bookrun::StagedRun s = bookrun::runStaged(landed, [&](BookRun& book, const std::vector<long>& moved) {
    // A device without the widget: the launcher installs it from the title.
    if (!bookrun::deviceWithoutPackages(book.work())) return bookrun::RunResult{-1, "", "the device's copy could not be made"};
    book.setMicrophoneTone(kTone);
    m = (int)moved[0];
    return book.run(780 + m, bookrun::placed(landed, moved), {mic - 2 + m, mic + 20 + m, 500 + m});
  });
  ASSERT_EQ(s.failure, "");
  bookrun::RunResult r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  BookRun& book = *s.book;
  const std::string device = book.deviceFolder() + "/";
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  EXPECT_EQ(r.out.find("no file found"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Can't find Microphone Widget"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(device + "ProgramFiles/KWIX-0x001E0003-000003/res/UI/Screen.png"));
  EXPECT_NE(r.out.find("Microphone: widget started"), std::string::npos) << r.out;
  const std::vector<std::string> journal = book.journal();
  EXPECT_NE(std::find(journal.begin(), journal.end(),
                      "PushApp " + device + "ProgramFiles/KWIX-0x001E0003-000003/ +document"),
            journal.end());

  // The widget's own screen over the book while it records; the page again
  // once it has left.
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(mic - 2 + m, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 0);
  ASSERT_TRUE(book.screenshot(mic + 20 + m, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, micwidget::kDoneX + 10, micwidget::kDoneY + 10),
                            micwidget::kDoneColour, 4));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, micwidget::kDotX, micwidget::kDotY), micwidget::kDotColour, 4))
      << "recording (the indicator is lit the first half second of each)";
  ASSERT_TRUE(book.screenshot(500 + m, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 0);

  // The recording: the page's file in the player's "RecordAudios", two
  // seconds of what the microphone heard.
  const sbtest::Sound rec = readRecording(book.saveFolder() + "RecordAudios/0_1.wav");
  ASSERT_GT(rec.rate, 0) << "a 16-bit mono WAV";
  const double length = rec.seconds();
  EXPECT_NEAR(length, (done - mic) / 60.0, 4 / 60.0);
  EXPECT_GT(*std::max_element(rec.samples.begin(), rec.samples.end()), 10000) << "not silent";

  // Back in the book, the recording earned its badge.
  EXPECT_NE(r.out.find("AchievementEarned id: 5"), std::string::npos) << r.out;
  // The read button plays the recording in place of the narration.
  bool played = false;
  for (const std::string& line : journal)
    played |= line.rfind("StartAudio", 0) == 0 && line.find("RecordAudios/0_1.wav") != std::string::npos;
  EXPECT_TRUE(played);
  const std::vector<std::int16_t> wav = book.wavSamples();
  EXPECT_LT(toneLevel(wav, seconds(mic + m) - 1.5, 1.0, kTone), 20) << "no tone before";
  EXPECT_GT(toneLevel(wav, seconds(read + m) + 0.3, 1.2, kTone), 500) << "the child's recording read";
  EXPECT_LT(toneLevel(wav, seconds(read + m) + 2.5, 1.0, kTone), 20) << "and only as long as it lasts";

  // Started again, the book knows the badge from its save file: a new
  // recording replaces the first and earns nothing more.
  // (Each of its runs starts from the player's data and the device the
  // first run left.)
  std::vector<Input> second = bookrun::tap(mic, kMicButtonX + 20, kMicButtonY + 20);
  add(second, bookrun::tap(mic + 60, micwidget::kDoneX + 50, micwidget::kDoneY + 50));
  second.push_back({mic + 120, "exit"});
  const std::vector<bookrun::Stage> again = {{"Meadow1", bookrun::soundStart("hint_show.wav"), 7, second, true}};
  const bookrun::StagedRun t = bookrun::runStaged(again, [&](BookRun& later, const std::vector<long>& moved) {
    for (const char* folder : {"players", "device"})
      std::filesystem::copy(book.work() + folder, later.work() + folder,
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    later.setMicrophoneTone(kTone);
    return later.run(mic + 140 + (int)moved[0], bookrun::placed(again, moved), {});
  });
  ASSERT_EQ(t.failure, "");
  r = t.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& later = *t.book;
  EXPECT_EQ(r.err.find("Can't find Microphone Widget"), std::string::npos) << "installed once";
  EXPECT_NE(r.out.find("Microphone: widget started"), std::string::npos) << r.out;
  EXPECT_NEAR(readRecording(later.saveFolder() + "RecordAudios/0_1.wav").seconds(), 1.0,
              4 / 60.0);
  EXPECT_EQ(r.out.find("AchievementEarned id: 5"), std::string::npos) << r.out;
}

// A recording that cannot be written (its folder a file where a folder is
// due, a link leading out of the data folder, a pipe at its name) keeps the
// microphone widget from starting: it names why once and hands back to the
// book, which goes on as when the child leaves the widget; the child turns
// to Meadow2 and the photo is taken. Nothing is written outside the data
// folder.
TEST(MediaE2E, ARecordingThatCannotBeWrittenHandsBackToTheBookWhichGoesOnToThePhoto) {
  using namespace bookdemo;
  namespace fs = std::filesystem;
  const int mic = 300, next = 520, camera = 640;
  const struct {
    const char* name;
    std::function<bool(const BookRun&, const std::string& outside)> make;
    const char* reason;
  } cases[] = {
      {"a file where its folder is due",
       [](const BookRun& b, const std::string&) {
         return fs::create_directories(b.saveFolder()) && sbtest::writeFile(b.saveFolder() + "RecordAudios", "x");
       },
       "no folder to record into for "},
      {"its folder a link leading out",
       [](const BookRun& b, const std::string& outside) {
         std::error_code e;
         fs::create_directories(b.saveFolder(), e);
         fs::create_directory_symlink(outside, b.saveFolder() + "RecordAudios", e);
         return !e;
       },
       "not inside the player's folder"},
      {"a pipe at its name",
       [](const BookRun& b, const std::string&) {
         return fs::create_directories(b.saveFolder() + "RecordAudios") &&
                ::mkfifo((b.saveFolder() + "RecordAudios/0_1.wav").c_str(), 0600) == 0;
       },
       "names something that is no file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sbtest::TempDir outside;
    std::vector<Input> turn = bookrun::tap(mic, kMicButtonX + 20, kMicButtonY + 20);
    add(turn, bookrun::tap(next, kNextX, kNextY));
    std::vector<Input> photo = bookrun::tap(camera, kCameraX + kCameraW / 2, kCameraY + kCameraH / 2);
    photo.push_back({camera + 30, "exit"});
    const std::vector<bookrun::Stage> stages = {{"Meadow1", bookrun::soundStart("hint_show.wav"), 7, turn, true},
                                                {"Meadow2", bookrun::soundStart("hint_show.wav"), next + 3, photo, true}};
    const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
      if (!c.make(book, outside.path())) return bookrun::RunResult{-1, "", "the player's folder could not be made"};
      book.setMicrophoneTone(600);
      return book.run(camera + 40 + (int)moved.back(), bookrun::placed(stages, moved), {});
    });
    ASSERT_EQ(s.failure, "");
    const bookrun::RunResult& r = s.result;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The widget said why, once; the book went on and took the photo.
    const std::string said = r.out + r.err;
    EXPECT_EQ(sbtest::count(said, "[MicrophoneWidget] start document refused: "), 1) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_EQ(sbtest::count(r.err, "left while starting: back to the one that started it"), 1) << r.err;
    EXPECT_EQ(said.find("could not start"), std::string::npos) << said;
    EXPECT_NE(r.out.find("Photo: Meadow.png saved"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_regular_file(s.book->work() + "players/1/Photos/Meadow.png"));
    EXPECT_TRUE(fs::is_empty(outside.path()));
  }
}

}  // namespace
