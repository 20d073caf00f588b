// Page texture streaming against a small texture budget, a mini-game's
// pictures decoded ahead with its page, and a spread's page switching and
// forwarding with counting pages.
#include "DataBase/SpreadResource.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "GEBase/System.h"
#include "GEBase/tinythread.h"
#include "GERender/GLTexture.h"
#include "GERender/Image.h"
#include "GERender/TextureManager.h"
#include "Spreads/PlainSpreadPage.h"
#include "Spreads/Spread.h"
#include "Spreads/SpreadLoader.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "MiniGames/DrawAndRecord/DrawAndRecord.h"
#include "Vireo/WqEngine.h"
#include "rendertest/GLTestSupport.h"
#include "rendertest/ImageFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class StreamTest : public sbtest::RenderTest {
protected:
  void SetUp() override {
    sbtest::RenderTest::SetUp();
    sys::startGlobalTimer();
    manager = gxGetTextureManager2();
    loader().Clear();
    loader().SetSpread(nullptr);
  }
  void TearDown() override {
    manager->setBudget(GLTextureManager2::kDefaultBudget);
    loader().Clear();
    sbtest::RenderTest::TearDown();
  }
  static SpreadLoader& loader() { return SpreadLoader::instance(); }
  // A 64 x 64 opaque PNG (16 KiB in texture memory) in the title folder.
  std::string png(const std::string& name) {
    sbtest::Bytes rows(64 * 64 * 4, 0x80);
    std::string path = sandbox.title.file(name);
    EXPECT_TRUE(sbtest::writeBytes(path, sbtest::encodePng(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows)));
    return path;
  }
  // Asked of the texture manager (it loads on first use).
  bool loaded(const std::string& path) { return manager->FindTexture(path) != nullptr; }
  sbtest::HostSandbox sandbox;
  GLTextureManager2* manager = nullptr;
};

TEST_F(StreamTest, TheFloorHoldsBackFrameStreamingButNotThePreparationBurst) {
  const std::string a = png("a.png"), b = png("b.png"), c = png("c.png");
  // b is still in memory from an earlier page, marked unused.
  ASSERT_NE(manager->GetTexture(b.c_str()), nullptr);
  manager->MarkTextureUnUsed(b);

  StringCollection names;
  for (const std::string& n : {a, b, c}) names.Add(n);
  loader().PopulateTextureList(names);
  EXPECT_EQ(loader().GetQueuedCount(), 2);  // b is marked used again, not queued
  EXPECT_FALSE(loader().IsComplete());

  // Exactly 1 MiB free: a frame loads nothing.
  manager->setBudget(manager->GetVramInUse() + SpreadLoader::kDefaultFreeVramFloor);
  ASSERT_EQ(manager->GetFreeVRamSize(), SpreadLoader::kDefaultFreeVramFloor);
  EXPECT_FALSE(loader().Update());
  EXPECT_FALSE(loaded(a));
  EXPECT_EQ(loader().GetQueuedCount(), 2);

  // One byte more: one texture per frame.
  manager->setBudget(manager->GetVramInUse() + SpreadLoader::kDefaultFreeVramFloor + 1);
  EXPECT_TRUE(loader().Update());
  EXPECT_TRUE(loaded(a));
  EXPECT_FALSE(loaded(c));

  // Back at the floor, the burst before a page starts still loads the rest
  // and empties the list.
  manager->setBudget(manager->GetVramInUse() + SpreadLoader::kDefaultFreeVramFloor);
  EXPECT_FALSE(loader().Update());
  loader().PreparePage();
  EXPECT_TRUE(loaded(c));
  EXPECT_TRUE(loader().IsComplete());
  EXPECT_EQ(loader().GetQueuedCount(), 0);
  EXPECT_TRUE(loader().Update());  // nothing left
}

TEST_F(StreamTest, ASpriteSheetQueuesTheTextureOfEachOfItsPages) {
  const std::string p0 = png("page0.png"), p1 = png("page1.png");
  ASSERT_TRUE(sbtest::writeFile(sandbox.title.file("sheet.xml"),
                                R"(<SpriteSheet><Pages Count="2"><Page Path="page0.png" Width="64" Height="64"/>)"
                                R"(<Page Path="page1.png" Width="64" Height="64"/></Pages><Frames Count="0"/>)"
                                R"(</SpriteSheet>)"));
  SpriteSheet sheet;
  ASSERT_EQ(sheet.Load("sheet", sandbox.title.file("sheet.xml")), 1);
  loader().PopulateTextureList(nullptr);
  EXPECT_TRUE(loader().IsComplete());
  loader().PopulateTextureList(&sheet);
  EXPECT_EQ(loader().GetQueuedCount(), 2);
  loader().Finish();
  EXPECT_TRUE(loaded(p0));
  EXPECT_TRUE(loaded(p1));
}

TEST_F(StreamTest, AnImageKeptDecodedGoesUpOnTheFirstLoadOfItsPathWhoeverAsks) {
  const std::string a = png("a.png"), b = png("b.png");
  auto decodedA = std::make_unique<ImageData>(), decodedB = std::make_unique<ImageData>();
  ASSERT_TRUE(decodedA->Load(a.c_str()));  // as the loading worker leaves them
  ASSERT_TRUE(decodedB->Load(b.c_str()));
  manager->KeepDecoded(a, std::move(decodedA));
  manager->KeepDecoded(b, std::move(decodedB));
  // Both files are other pictures now: a plain load (a scene's animation
  // asking for its texture) uploads what was decoded ahead.
  sbtest::Bytes small(32 * 32 * 4, 0x40);
  ASSERT_TRUE(sbtest::writeBytes(a, sbtest::encodePng(32, 32, PNG_COLOR_TYPE_RGB_ALPHA, 8, small)));
  ASSERT_TRUE(sbtest::writeBytes(b, sbtest::encodePng(32, 32, PNG_COLOR_TYPE_RGB_ALPHA, 8, small)));
  GLTexture* texture = manager->GetTexture(a.c_str());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 64u);
  EXPECT_EQ(manager->GetDecodedCount(), 1) << "the image uploaded is not kept";
  // A texture that is already there takes nothing from an image kept for it.
  auto again = std::make_unique<ImageData>();
  ASSERT_TRUE(again->Load(a.c_str()));
  manager->KeepDecoded(a, std::move(again));
  EXPECT_EQ(manager->GetTexture(a.c_str()), texture);
  EXPECT_EQ(manager->GetDecodedCount(), 2);
  // What no page took is let go; a later load reads the file.
  manager->DropDecoded();
  EXPECT_EQ(manager->GetDecodedCount(), 0);
  GLTexture* fromFile = manager->GetTexture(b.c_str());
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(fromFile->width(), 32u);
}

// Pages that log what the spread asks of them.
std::vector<std::string> gLog;
struct LogPage : PlainSpreadPage {
  static int made;
  int id = made++;
  std::string tag(const char* what) const { return std::string(what) + " " + std::to_string(id); }
  void Init(PageResource* res) override {
    gLog.push_back(tag("init"));
    PlainSpreadPage::Init(res);
  }
  void CreateFlashScene() override { gLog.push_back(tag("scene")); }
  void Activate() override { gLog.push_back(tag("activate")); }
  void Desactivate() override { gLog.push_back(tag("deactivate")); }
  void SetState(SpreadPageState s) override { gLog.push_back(tag("state") + " " + std::to_string((int)s)); }
  void Update(float) override { gLog.push_back(tag("update")); }
  void Render() override { gLog.push_back(tag("render")); }
  bool ProcessInputs(const InputMessage&) override {
    gLog.push_back(tag("input"));
    return true;
  }
};
int LogPage::made = 0;

struct SpreadPages : ::testing::Test {
  void SetUp() override {
    gLog.clear();
    LogPage::made = 0;
    SetSpreadPageFactory([]() -> ISpreadPage* { return new LogPage(); });
    for (int i = 0; i < 3; ++i) {
      pages[i].m_pageIndex = i;
      res.m_pages.push_back(&pages[i]);
    }
  }
  void TearDown() override {
    SetSpreadPageFactory(nullptr);
    res.m_pages.clear();
  }
  PageResource pages[3];
  SpreadResource res;
};

TEST_F(SpreadPages, SwitchingAndForwardingReachOnlyTheCurrentPage) {
  Spread spread;
  spread.Init(&res);
  ASSERT_EQ(spread.GetPageCount(), 3);
  EXPECT_EQ(gLog, (std::vector<std::string>{"init 0", "init 1", "init 2"}));
  EXPECT_EQ(spread.GetCurrentPage(), nullptr);
  EXPECT_EQ(spread.GetPage(3), nullptr);
  EXPECT_EQ(spread.GetPage(-1), nullptr);
  InputMessage msg{};
  gLog.clear();
  // No current page: nothing is forwarded.
  spread.Update(0.1f);
  spread.Render();
  spread.ActiveCurrentPage();
  EXPECT_FALSE(spread.ProcessInputs(msg));
  EXPECT_TRUE(gLog.empty());

  spread.SetCurrentPage(1);
  spread.SetCurrentPage(1);  // already current: no scene rebuilt, nothing left
  spread.ActiveCurrentPage();
  spread.Update(0.1f);
  spread.Render();
  EXPECT_TRUE(spread.ProcessInputs(msg));
  spread.SetCurrentPage(2);
  spread.SetCurrentPage(7);  // not a page of the spread: ignored
  spread.LaunchNextPage();
  EXPECT_EQ(spread.GetCurrentPageIndex(), 2);
  EXPECT_EQ(SpreadLoader::instance().GetSpread(), &spread);
  spread.DeActive();
  EXPECT_EQ(spread.GetCurrentPageIndex(), -1);
  // After DeActive the next page switch leaves no page first.
  spread.SetCurrentPage(0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"scene 1", "activate 1", "update 1", "render 1", "input 1",
                                            "deactivate 1", "scene 2", "state 2 6", "deactivate 0",
                                            "deactivate 1", "deactivate 2", "scene 0"}));
}

TEST_F(SpreadPages, TheStreamerLetsGoOfASpreadThatIsDestroyed) {
  Spread kept;
  kept.Init(&res);
  {
    Spread gone;
    gone.Init(&res);
    gone.SetCurrentPage(0);
    gone.LaunchNextPage();
    ASSERT_EQ(SpreadLoader::instance().GetSpread(), &gone);
  }
  EXPECT_EQ(SpreadLoader::instance().GetSpread(), nullptr);
  kept.SetCurrentPage(0);  // its streamer calls reach no freed spread
  kept.LaunchNextPage();
  { Spread other; }
  EXPECT_EQ(SpreadLoader::instance().GetSpread(), &kept) << "another spread's end leaves it served";
}

TEST_F(SpreadPages, ASpreadWithoutPagesForwardsNothing) {
  SpreadResource empty;
  Spread spread;
  spread.Init(&empty);
  EXPECT_EQ(spread.GetPageCount(), 0);
  spread.SetCurrentPage(0);
  EXPECT_EQ(spread.GetCurrentPage(), nullptr);
  spread.LaunchNextPage();
  spread.DeActive();
  EXPECT_TRUE(gLog.empty());
}

}  // namespace

namespace {

// The pictures the mini-game of the spread's second page decodes as it
// starts; the other pages host no game.
std::vector<std::string> gGamePictures;
struct GamePage : LogPage {
  explicit GamePage(bool hostsGame) : hostsGame(hostsGame) {}
  std::vector<std::string> MiniGamePictures() override {
    return hostsGame ? gGamePictures : std::vector<std::string>{};
  }
  bool hostsGame;
};

TEST_F(StreamTest, AMiniGamesPicturesDecodedWithItsSpreadServeEachStartOfTheGameUntilTheSpreadIsLeft) {
  const std::string a = png("a.png"), b = png("b.png");
  const std::string missing = sandbox.title.file("none.png"), damaged = sandbox.title.file("bad.png");
  ASSERT_TRUE(sbtest::writeFile(damaged, "\x89PNG\r\n\x1a\n not a picture"));
  gGamePictures = {a, b, missing, damaged};
  static int pagesMade;
  pagesMade = 0;
  SetSpreadPageFactory([]() -> ISpreadPage* { return new GamePage(pagesMade++ == 1); });
  PageResource pages[3];
  SpreadResource res;
  for (PageResource& p : pages) res.m_pages.push_back(&p);
  struct Restore {
    SpreadResource& res;
    ~Restore() {
      SetSpreadPageFactory(nullptr);
      res.m_pages.clear();
      Vireo::WqEngine::shutDown();
    }
  } restore{res};
  Spread spread;
  spread.Init(&res);
  // The pages name their games' pictures on the main thread; the loading
  // worker decodes them with the page it opens, whichever that is.
  const auto loadPage = [&spread](int index) {
    static int page;
    page = index;
    spread.BeforeActive();
    tthread::thread worker([](void* s) { static_cast<Spread*>(s)->DecodePageImages(page); }, &spread);
    worker.join();
  };
  loadPage(0);
  // Both files are other pictures now: only a second decode would see them.
  sbtest::Bytes small(32 * 32 * 4, 0x40);
  for (const std::string& path : {a, b})
    ASSERT_TRUE(sbtest::writeBytes(path, sbtest::encodePng(32, 32, PNG_COLOR_TYPE_RGB_ALPHA, 8, small)));
  spread.SetCurrentPage(0);
  EXPECT_EQ(spread.GetMiniGamePictureCount(), 2) << "what does not decode is not kept";
  spread.OfferMiniGamePictures(spread.GetPage(0));  // a page without the game is offered nothing
  EXPECT_EQ(manager->GetDecodedCount(), 0);

  // The game starts, on a page turned to, and again after a turn away and
  // back: each start takes the pictures decoded with the spread.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    spread.SetCurrentPage(1);
    spread.OfferMiniGamePictures(spread.GetPage(1));
    EXPECT_EQ(manager->GetDecodedCount(), 2);
    DrawAndRecordItem taken;
    ASSERT_TRUE(taken.Init(a, "0"));
    EXPECT_EQ(taken.mWidth, 64u) << "the game's load decoded the file again";
    ASSERT_EQ(taken.mPixels.size(), 64u * 64 * 4);
    EXPECT_EQ(taken.mPixels[0], 0x80);
    EXPECT_EQ(manager->GetDecodedCount(), 1);
    // A missing or damaged picture still fails at the game's own load.
    for (const std::string& path : {missing, damaged}) {
      DrawAndRecordItem item;
      EXPECT_FALSE(item.Init(path, "1")) << path;
      EXPECT_EQ(item.mImage, nullptr);
    }
    // Once the game has started, what it did not take is let go: a later
    // load reads the file. The spread keeps its own.
    spread.DropMiniGamePictures();
    EXPECT_EQ(manager->GetDecodedCount(), 0);
    DrawAndRecordItem later;
    ASSERT_TRUE(later.Init(b, "1"));
    EXPECT_EQ(later.mWidth, 32u);
    EXPECT_EQ(spread.GetMiniGamePictureCount(), 2);
    spread.SetCurrentPage(2);
  }

  // Leaving the spread lets them go.
  spread.DeActive();
  EXPECT_EQ(spread.GetMiniGamePictureCount(), 0);
  spread.OfferMiniGamePictures(spread.GetPage(1));
  EXPECT_EQ(manager->GetDecodedCount(), 0);
}

}  // namespace
