// The demo book's mini-games played by scripted input, each run opening the
// book on its game's page of the Play spread (a copy of the title folder
// whose configuration names that start page): the drawing game draws,
// records a voice note through the microphone and saves both; the
// zero-gravity game moves its hand with a device key and is closed, after
// which the page goes on to the next one.
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using bookrun::BookRun;
using bookrun::Input;

// The book opened on page `page` (from 1) of the Play spread: the title
// folder copied into `work` with its start keys changed. The runs read the
// configuration's XML before its binary form, so the XML is enough.
bool titleStartingAt(const std::string& work, int page) {
  const fs::path copy = fs::path(work) / "title";
  std::error_code ec;
  fs::copy(sbtest::env("SB_BOOK_TITLE_DIR"), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
           ec);
  if (ec) return false;
  const std::string path = (copy / "Data/DemoBook/config.xml").string();
  std::string xml = sbtest::readFile(path);
  const auto replace = [&xml](const std::string& from, const std::string& to) {
    const std::size_t at = xml.find(from);
    if (at == std::string::npos) return false;
    xml.replace(at, from.size(), to);
    return true;
  };
  if (!replace("name=\"StartSpread\" type=\"int\" value=\"0\"", "name=\"StartSpread\" type=\"int\" value=\"3\"") ||
      !replace("name=\"StartPage\" type=\"int\" value=\"1\"",
               "name=\"StartPage\" type=\"int\" value=\"" + std::to_string(page) + "\""))
    return false;
  if (!sbtest::writeFile(path, xml)) return false;
  return ::setenv("SB_BOOK_TITLE_DIR", copy.string().c_str(), 1) == 0;
}

void add(std::vector<Input>& to, const std::vector<Input>& more) { to.insert(to.end(), more.begin(), more.end()); }

bool printed(const bookrun::RunResult& r, const std::string& event) {
  return r.out.find("MiniGame event " + event) != std::string::npos;
}

// Global page numbers of the Play spread's pages (after 2 + 2 + 7 pages).
constexpr int kPlay3 = 13, kPlay4 = 14;
// The frame by which the game has surely started: the spread's load on the
// worker takes tens of frames, then the zero-gravity hand rises for 70;
// both were done by frame 210 in quiet runs, and a busy machine gets the
// rest.
constexpr int kReady = 400;

class MiniGameE2E : public testing::Test {
protected:
  void SetUp() override { original = sbtest::env("SB_BOOK_TITLE_DIR"); }
  void TearDown() override { ::setenv("SB_BOOK_TITLE_DIR", original.c_str(), 1); }
  std::string original;
};

TEST_F(MiniGameE2E, TheDrawingGameDrawsRecordsAVoiceNoteAndSavesBoth) {
  BookRun book;
  ASSERT_TRUE(titleStartingAt(book.work(), 1));
  // A red crayon stroke across the board, the tape pressed to record and
  // pressed again about a second later, then the check mark to save.
  std::vector<Input> input = {{kReady, "touch-down 80 100"}, {kReady + 3, "touch-move 120 120"},
                              {kReady + 6, "touch-move 160 100"}, {kReady + 9, "touch-up 160 100"}};
  add(input, bookrun::tap(kReady + 20, 332, 88));
  add(input, bookrun::tap(kReady + 90, 332, 88));
  add(input, bookrun::tap(kReady + 110, 264, 54));
  bookrun::RunResult r = book.run(kReady + 140, input, {kReady - 1, kReady + 139});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(printed(r, "Game_Intro1 0"));
  EXPECT_TRUE(printed(r, "OnRecord_btn 0"));
  EXPECT_TRUE(printed(r, "OffRecord_btn 0"));
  EXPECT_TRUE(printed(r, "Saved_btn 0"));

  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kReady - 1, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 120, 150), 0xFFFFFF)) << "the board before drawing";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 380, 80), 0xD8D8D8)) << "an empty thumbnail slot";
  ASSERT_TRUE(book.screenshot(kReady + 139, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 100, 110), 0xFF0000, 40)) << "the stroke";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 380, 80), 0xFFFFFF, 24)) << "the saved drawing's thumbnail";

  // The drawing and its note under the page's name: the note holds what the
  // microphone heard between the two presses (16-bit mono at 16 kHz).
  int drawings = 0;
  std::uintmax_t noteBytes = 0;
  for (const auto& entry : fs::directory_iterator(book.saveFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("3_", 0) != 0) continue;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) ++drawings;
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".png.wav") == 0) noteBytes = entry.file_size();
  }
  EXPECT_EQ(drawings, 1);
  EXPECT_GT(noteBytes, 44u + 16000u);      // more than half a second
  EXPECT_LT(noteBytes, 44u + 2u * 32000u);  // and less than two
  EXPECT_TRUE(fs::exists(book.saveFolder() + "3_1-PictureMap"));
}

TEST_F(MiniGameE2E, TheZeroGravityHandFollowsTheKeyAndCloseEndsTheGameAndThePage) {
  BookRun book;
  ASSERT_TRUE(titleStartingAt(book.work(), 3));
  // The first device button held for 30 frames moves the hand 4 pixels a
  // frame to the right; then the close button.
  std::vector<Input> input = {{kReady, "buttons 1"}, {kReady + 30, "buttons 0"}};
  add(input, bookrun::tap(kReady + 60, 454, 44));
  bookrun::RunResult r = book.run(kReady + 180, input, {kReady - 1, kReady + 31, kReady + 179});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(printed(r, "InGame 0"));
  EXPECT_TRUE(printed(r, "OutGame"));

  const std::uint32_t hand = 0xF0A070;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kReady - 1, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay3);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 90, 238), hand)) << "the hand risen at its start";
  EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, 310, 238), hand));
  ASSERT_TRUE(book.screenshot(kReady + 31, shot));
  EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, 90, 238), hand));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 310, 238), hand)) << "the hand moved 120 pixels right";
  ASSERT_TRUE(book.screenshot(kReady + 179, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay4) << "the closed game's page went on to the next page";
}

}  // namespace
