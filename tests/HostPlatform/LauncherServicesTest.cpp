// The platform services small applications use: versions, JSON documents,
// display surfaces, pictures and the touch and button queues.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "deviceplatform/BaseUtils.h"
#include "deviceplatform/Display.h"
#include "deviceplatform/EventQueues.h"
#include "deviceplatform/GameState.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/JsonFile.h"
#include "support/TestSupport.h"

namespace T = Orvane::Tessel;

TEST(BaseUtils, ComparesDottedVersionsAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"2.1.3", "2.1.3", 0},  {"2.1.3.0", "2.1.3", 0}, {"2.1.2.9", "2.1.3", -1}, {"2.10", "2.9", 1},
      {"", "2.2.2", -1},      {"2.2.2", "", 1},        {"2.x.5", "2.0.5", 0},    {"3", "2.99.99", 1},
      {"99999999999.1", "1", 1},
  };
  for (const Case& c : cases) {
    const int r = BaseUtils::CompareVersion(c.a, c.b);
    // Only the sign of the result is promised: the expression folds a result such as 7 or -3 into
    // 1 or -1 before comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(BaseUtils, ReadsTheFirmwareVersionFromItsMetaInfo) {
  sbtest::TempDir dir;
  ASSERT_TRUE(sbtest::writeFile(dir.file("MetaInfo.txt"), "ProductId 1\nPartNumber FW\nPackageVersion 2.2.2.0\n"));
  EXPECT_EQ(BaseUtils::ReadVersionFromMeta(dir.path()), "2.2.2.0");
  // A folder that does not exist gives an empty version, the same answer a caller gets for an
  // unreadable file.
  EXPECT_EQ(BaseUtils::ReadVersionFromMeta(dir.file("none/")), "");
}

// The firmware's file is the device's own: a link there, wherever it leads,
// is followed as the device has it; a pipe there is refused, said why.
TEST(BaseUtils, TheFirmwareFileFollowsTheDevicesLinksButIsNeverAPipe) {
  // The link's target lies in a second folder, so the read succeeds only if links leading out of
  // the device folder are followed.
  sbtest::TempDir device, elsewhere;
  ASSERT_TRUE(sbtest::writeFile(elsewhere.file("fw.txt"), "ProductId 1\nPartNumber FW\nPackageVersion 2.2.2.0\n"));
  std::filesystem::create_directories(device.file("lib"));
  std::filesystem::create_symlink(elsewhere.file("fw.txt"), device.file("lib/MetaInfo.txt"));
  // Starts with text so that the check below proves a successful read clears the problem, not
  // merely that it left it alone.
  std::string problem = "unset";
  EXPECT_EQ(BaseUtils::ReadVersionFromMeta(device.file("lib/"), problem), "2.2.2.0");
  EXPECT_EQ(problem, "");
  // The link has to go first, because mkfifo fails on a name that already exists.
  std::filesystem::remove(device.file("lib/MetaInfo.txt"));
  ASSERT_EQ(::mkfifo(device.file("lib/MetaInfo.txt").c_str(), 0600), 0);
  // Opening a pipe that has no writer normally blocks, so a reader that did not check the file
  // type first could hang here instead of returning.
  EXPECT_EQ(BaseUtils::ReadVersionFromMeta(device.file("lib/"), problem), "");
  EXPECT_EQ(problem, "it is a pipe, not a regular file");
}

TEST(JsonFile, ReadsMembersAndRefusesWhatIsNotADocument) {
  sbtest::TempDir dir;
  ASSERT_TRUE(sbtest::writeFile(dir.file("AppInfo.json"), "{\"App\": \"Book.so\", \"n\": 3, \"o\": {\"b\": true}}"));
  Qrm::CJSonFile file(dir.file("AppInfo.json"), 0);
  ASSERT_TRUE(file.Load());
  EXPECT_EQ(file.GetRoot()["App"].asString(), "Book.so");
  EXPECT_EQ(file.GetRoot()["n"].asInt(), 3);
  EXPECT_TRUE(file.GetRoot()["o"]["b"].asBool());
  // Looking up a member of a missing member gives null again, so callers can chain lookups without
  // testing each step.
  EXPECT_TRUE(file.GetRoot()["missing"]["deeper"].isNull());
  // There is no conversion between types: the number 3 read as text is "", not "3".
  EXPECT_EQ(file.GetRoot()["n"].asString(), "");

  Qrm::CJSonFile missing(dir.file("none.json"), 0);
  EXPECT_FALSE(missing.Load());
  EXPECT_TRUE(missing.GetRoot().isNull());

  // One object takes all the bad texts in turn: an object cut short, a string with half a UTF-8
  // sequence, no text at all, and 100000 nested arrays, which would exhaust the stack of a parser
  // that recursed without a depth limit.
  Qrm::CJSonFile buffer("", 0);
  for (const std::string& bad : {std::string("{\"App\": "), std::string("{\"a\":\"\xC3\"}"), std::string(),
                                 std::string(100000, '[') + std::string(100000, ']')}) {
    // Only the first 20 characters go into the failure message, since one text is 200000 long.
    EXPECT_FALSE(buffer.LoadFromBuffer(bad.data(), bad.size())) << bad.substr(0, 20);
    EXPECT_TRUE(buffer.GetRoot()["App"].isNull());
  }
}

class DisplayTest : public testing::Test {
protected:
  // The display state belongs to the host and outlives a test, so it is reset on both sides of
  // each one.
  void SetUp() override { host::resetDisplay(); }
  void TearDown() override { host::resetDisplay(); }
  T::CDisplayHub display;
};

TEST_F(DisplayTest, ARegisteredSurfacePresentsItsPixels) {
  T::tDisplayHandle h = display.CreateHandle(272, 480, T::kPixelFormatARGB8888, nullptr);
  ASSERT_NE(h, nullptr);
  int w = 0, ht = 0;
  std::vector<std::uint8_t> rgba;
  // These calls return 0 for success, so a nonzero result is a refusal.
  EXPECT_NE(display.SwapBuffers(h, true), 0) << "an unregistered surface is not shown";
  EXPECT_FALSE(host::presentedFrame(w, ht, rgba));

  ASSERT_EQ(display.Register(h, 0, 0, 1, 0), 0);
  EXPECT_NE(display.Register(h, 0, 0, 1, 0), 0) << "registered twice";
  // The pixel is written between Register and SwapBuffers. Byte 0 of the surface must come out as
  // byte 0 of the frame, whose width is the second size given to CreateHandle.
  T::CDisplayHub::GetBuffer(h)[0] = 77;
  ASSERT_EQ(display.SwapBuffers(h, true), 0);
  ASSERT_TRUE(host::presentedFrame(w, ht, rgba));
  EXPECT_EQ(w, 480);
  EXPECT_EQ(ht, 272);
  EXPECT_EQ(rgba[0], 77);

  EXPECT_EQ(display.UnRegister(h, 0), 0);
  EXPECT_FALSE(host::presentedFrame(w, ht, rgba)) << "nothing registered shows nothing";
  EXPECT_EQ(display.DestroyHandle(h, 0), 0);
  // The handle's old value is passed again on purpose: the hub has to answer an error for it, here
  // and in Register.
  EXPECT_NE(display.DestroyHandle(h, 0), 0) << "destroyed twice";
  EXPECT_NE(display.Register(h, 0, 0, 1, 0), 0) << "a destroyed handle is unknown";
  // A size of zero and one far too large both give a null handle.
  EXPECT_EQ(display.CreateHandle(0, 480, T::kPixelFormatARGB8888, nullptr), nullptr);
  EXPECT_EQ(display.CreateHandle(272, 60000, T::kPixelFormatARGB8888, nullptr), nullptr);
}

TEST_F(DisplayTest, BlitsAreClippedToTheRectangleAndBothBuffers) {
  T::tDisplayHandle h = display.CreateHandle(4, 4, T::kPixelFormatARGB8888, nullptr);
  CBlitBuffer screen;
  ASSERT_TRUE(screen.setFromDisplayHandle(h));
  sbtest::TempDir dir;
  // Stays empty through both failed loads and then serves as the empty source picture.
  CBlitBuffer none;
  EXPECT_FALSE(none.createFromPng(dir.file("missing.png")));
  // The PNG signature is right and the rest is not, so the refusal has to come from reading the
  // contents.
  ASSERT_TRUE(sbtest::writeFile(dir.file("bad.png"), "\x89PNG\r\n\x1a\n garbage"));
  EXPECT_FALSE(none.createFromPng(dir.file("bad.png")));
  EXPECT_FALSE(screen.blitFromBuffer(none, T::tRect{0, 4, 0, 4}, 0, 0, false)) << "an empty picture draws nothing";

  // A 4 x 4 picture drawn at (2, 1) into the rectangle x < 3: only column 2
  // of rows 1..3 changes.
  T::tDisplayHandle srcHandle = display.CreateHandle(4, 4, T::kPixelFormatARGB8888, nullptr);
  std::uint8_t* src = T::CDisplayHub::GetBuffer(srcHandle);
  for (int i = 0; i < 64; ++i) src[i] = 200;
  CBlitBuffer picture;
  ASSERT_TRUE(picture.setFromDisplayHandle(srcHandle));
  // The picture would cover columns 2..5 and rows 1..4. The rectangle ends at column 3 and row 4,
  // which leaves one column and three rows.
  ASSERT_TRUE(screen.blitFromBuffer(picture, T::tRect{0, 3, 0, 4}, 2, 1, false));
  const std::uint8_t* px = T::CDisplayHub::GetBuffer(h);
  // Compares the first byte of every pixel, four bytes apiece: pixel (2, 1) is at byte (1 * 4 + 2)
  // * 4 = 24 and must be 200, while its neighbours keep the 0 of a new surface.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px[(y * 4 + x) * 4], (x == 2 && y >= 1) ? 200 : 0) << x << "," << y;

  display.DestroyHandle(h, 0);
  // A blit buffer set from a handle does not keep the surface alive, so drawing into it must fail
  // once the handle is destroyed.
  EXPECT_FALSE(screen.blitFromBuffer(picture, T::tRect{0, 4, 0, 4}, 0, 0, false)) << "its surface is gone";
  display.DestroyHandle(srcHandle, 0);
}

TEST(EventQueues, KeepTheirSamplesUntilRead) {
  host::resetEvents();
  T::CTouchEventQueue touches;
  T::CButtonEventQueue buttons;
  // The hubs are temporaries, so a registration has to outlast the object it was made through.
  ASSERT_EQ(T::CEventHub().RegisterEventListener(&touches, 0), 0);
  ASSERT_EQ(T::CButtonHub().RegisterEventListener(&buttons), 0);
  host::postEvent(T::CEventMessage::Touch(1, 10, 20));
  host::postEvent(T::CEventMessage::Button(0x100, 0x100));
  host::postEvent(T::CEventMessage::Touch(0, 11, 21));
  // Touches and buttons were posted interleaved. Each queue must receive its own kind alone, in
  // the order posted.
  host::deliverEvents();
  auto t = touches.GetQueue();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].touchState, 1);
  EXPECT_EQ(t[0].x, 10);
  EXPECT_EQ(t[1].touchState, 0);
  auto b = buttons.GetQueue();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].buttonState, 0x100u);
  EXPECT_TRUE(touches.GetQueue().empty()) << "read once";
  // A queue nobody reads keeps only the newest samples.
  for (int i = 0; i < 1000; ++i) host::postEvent(T::CEventMessage::Touch(2, (std::int16_t)i, 0));
  host::deliverEvents();
  t = touches.GetQueue();
  ASSERT_FALSE(t.empty());
  // The capacity is left open: fewer than 1000 samples remain, and the last one posted, x = 999,
  // must be among them.
  EXPECT_LT(t.size(), 1000u);
  EXPECT_EQ(t.back().x, 999);
  host::resetEvents();
}

TEST(GameStateHandler, EntersARequestedStateThenUpdatesIt) {
  // Each callback appends one letter, so the log shows both which calls came and in what order.
  // Suspend and Resume have letters too, so an unexpected call would show.
  struct State : CGameStateBase {
    std::string* log;
    explicit State(std::string* l) : log(l) {}
    void Suspend() override { *log += "s"; }
    void Resume() override { *log += "r"; }
    void Enter(void*) override { *log += "E"; }
    void Update(CGameStateHandler*) override { *log += "u"; }
    void Exit() override { *log += "X"; }
  };
  std::string log;
  // Declared outside the inner scope because the handler still calls the current state when it is
  // destroyed.
  State a(&log), b(&log);
  {
    CGameStateHandler handler;
    // With no state requested yet, Run must do nothing.
    handler.Run();
    handler.Request(&a, nullptr);
    handler.Run();
    handler.Run();
    handler.Request(&b, nullptr);
    handler.Run();
    handler.Run();
    EXPECT_EQ(handler.GetCurrentState(), &b);
  }
  // Two Runs after a Request give one "E" and one "u", so entering takes a Run of its own. The
  // first "X" is a making way for b, the last is b leaving as the handler goes out of scope.
  EXPECT_EQ(log, "EuXEuX");
}
