// The book scene entering the demo book: each start-up step finds the ones
// before it done (the engine started on the book, every spread made, the
// two scene graphs, the script manager of the book, the scripts' classes,
// the story-text layer kind, the picture dictionary, the HUD), and the first
// turn opens the first page with its own script.
#include "BookDemo.h"
#include "FlashRender/Core/FlashFactoryManager.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashRenderManager.h"
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/System.h"
#include "GameStates/BookApp.h"
#include "GameStates/BookSceneHooks.h"
#include "GameStates/GameScene.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "Interactibles/InteractibleScene.h"
#include "Loading/LoadingManager.h"
#include "Spreads/InteractibleSpreadPage.h"
#include "Spreads/Spread.h"
#include "Spreads/SpreadPage.h"
#include "Vireo/WqEngine.h"
#include "rendertest/GLTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vireo::WqEngine;

struct Dictionary : bookscene::IPictureDictionary {
  void Play(const Word&) override {}
  bool IsPlaying() const override { return false; }
  void Update(float) override {}
  bool InputMsgHandler(const InputMessage&) override { return false; }
};

bool hasGlobal(const char* name) {
  lua_State* L = ScriptManager::instance().GetLuaState();
  if (!L) return false;
  lua_getglobal(L, name);
  const bool found = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return found;
}

// Runs a chunk in the book's script state: whether it answered true.
bool luaTrue(const char* chunk) {
  lua_State* L = ScriptManager::instance().GetLuaState();
  if (!L || luaL_dostring(L, chunk) != 0) return false;
  const bool yes = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return yes;
}

class DemoScene : public sbtest::RenderTest {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(rflx::initialize(), 0); }
  void SetUp() override {
    sbtest::RenderTest::SetUp();
    sys::startGlobalTimer();
    const std::string title = sbtest::env("SB_BOOK_TITLE_DIR");
    ASSERT_FALSE(title.empty());
    ASSERT_EQ(::chdir(title.c_str()), 0);
    ASSERT_TRUE(gConfigFile.load((std::string("Data/") + bookdemo::kBookName + "/config.par").c_str()));
    WqEngine::instance()->setBookName(bookdemo::kBookName);
    RegisterSpreadPages();
  }
  void TearDown() override {
    scene.reset();
    WqEngine::shutDown();
    gConfigFile.unload();
    bookscene::hooks() = bookscene::Hooks();
    sbtest::RenderTest::TearDown();
  }

  sbtest::HostSandbox box;  // the player's data folder; the title is the demo's
  std::unique_ptr<GameScene> scene;
};

TEST_F(DemoScene, EachStartUpStepFindsTheStepsBeforeItDoneAndTheFirstTurnOpensTheFirstPage) {
  std::vector<std::string> steps;
  bookscene::Hooks& h = bookscene::hooks();
  h = bookscene::Hooks();
  h.createPictureDictionary = [&]() -> bookscene::IPictureDictionary* {
    steps.push_back("dictionary");
    // The book is read and its spreads made; the scene graphs and the book's
    // script manager are up; every script class and function is registered
    // by now, the engine's and the elements' among them.
    EXPECT_EQ(WqEngine::instance()->spreadNum(), 5);
    EXPECT_EQ(scene->GetSpreads().size(), 5u);
    EXPECT_NE(FlashRenderManager::instance().GetSceneGraph(0), nullptr);
    EXPECT_NE(FlashRenderManager::instance().GetSceneGraph(1), nullptr);
    for (const char* name : {"ScriptManager", "VroInstance", "InteractibleScene", "InteractibleSpreadPage",
                             "ISSnd_PlaySequenceUI"})
      EXPECT_TRUE(hasGlobal(name)) << name;
    return new Dictionary();
  };
  h.createSpreadUI = [&] {
    steps.push_back("spread UI");
    EXPECT_EQ(WqEngine::instance()->getGameScene(), nullptr);  // the scene is handed over last
  };
  // The scene is entered on its own here, without the book's game state.
  ASSERT_EQ(BookApp::GetGameState(), nullptr);
  scene = std::make_unique<GameScene>();
  RDataStreamShell params{};
  scene->EnterScene(params);
  EXPECT_EQ(steps, (std::vector<std::string>{"dictionary", "spread UI"}));
  // Each class is registered once, so a subclass's parent is the class the
  // scripts see (one registered again would leave the HUD's and the page's
  // objects "wrong class" for every method of the scene's).
  EXPECT_TRUE(luaTrue("return rawget(UIScriptInterface, '__parent') == InteractibleScene"));
  EXPECT_TRUE(luaTrue("return rawget(InteractibleSpreadPage, '__parent') == InteractibleScene"));
  EXPECT_TRUE(luaTrue("return rawget(SpreadElement, '__parent') == InteractibleElement"));
  EXPECT_EQ(WqEngine::instance()->getGameScene(), scene.get());

  // The spreads as the book describes them, no page open yet.
  std::vector<int> pages;
  for (Spread* s : scene->GetSpreads()) pages.push_back(s->GetPageCount());
  EXPECT_EQ(pages, (std::vector<int>{2, 2, 7, 4, 3}));
  EXPECT_EQ(scene->GetState(), GameScene::eIdle);

  // The first frame takes the reading path's turn: the first spread loads
  // and opens its first page, whose script made the page's arrows.
  int frames = 0;
  do {
    scene->OnUpdate(0.016f);
    if (scene->GetState() != GameScene::ePlaying) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (scene->GetState() != GameScene::ePlaying && ++frames < 5000);
  ASSERT_EQ(scene->GetState(), GameScene::ePlaying);
  EXPECT_EQ(scene->GetCurrentSpreadIndex(), 0);
  // The loading animation is the book's own, found through its book keys.
  FlashScene* loading = LoadingManager::instance().GetLoadingScene();
  ASSERT_NE(loading, nullptr);
  EXPECT_NE(loading->GetChild("card", false), nullptr);
  EXPECT_NE(loading->GetChild("dot0", false), nullptr);
  // Shown, its card (a small picture drawn large) covers the whole screen.
  LoadingManager::instance().ShowLoading(true);
  FlashRenderManager& renderer = FlashRenderManager::instance();
  renderer.Update(0.0f);
  renderer.BeginDraw();
  renderer.DrawGameScene();
  renderer.EndDraw();
  LoadingManager::instance().ShowLoading(false);
  for (auto [x, y] : {std::pair{0, 0}, {479, 0}, {0, 271}, {479, 271}, {100, 200}})
    EXPECT_EQ(sbtest::pixelAt(x, y), (sbtest::Rgba{0x20, 0x28, 0x38, 255})) << x << "," << y;
  auto* page = dynamic_cast<SpreadPage*>(scene->GetCurrentSpread()->GetCurrentPage());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->m_scene, nullptr);
  EXPECT_NE(page->m_scene->GetElement("next"), nullptr);
  EXPECT_NE(page->m_scene->GetElement("prev"), nullptr);
}

}  // namespace
