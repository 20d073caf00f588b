// A small title for the end-to-end tests of the frame: the ten callbacks, one
// game state with one scene that draws a picture, a line of text,
// primitives, the animated demo scene (its button plays "Press" when
// touched; its story text lights up word by word as a cue plays) and a
// marker where it was last touched; a touch plays a short
// chime through the sound engine. Button A starts a
// microphone recording into the player folder and button B stops it; the
// menu button starts a widget over the title.
#include "DataBase/StoryText.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/FlashFile.h"
#include "FlashRender/FlashRenderManager.h"
#include "GEBase/System.h"
#include "GERender/FTFont.h"
#include "GERender/GLDynamicRender.h"
#include "GERender/GLTexture.h"
#include "GERender/GLPort.h"
#include "GERender/Render2D.h"
#include "GERender/RenderHeader.h"
#include "GERender/TextureManager.h"
#include "GESound/GESound.h"
#include "GeneralLibrary/BaseFramework/AppGameManager.h"
#include "GeneralLibrary/BaseFramework/IGameState.h"
#include "GeneralLibrary/BaseFramework/IScene.h"
#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"
#include "GeneralLibrary/Platform/Orvane/EgApp.h"
#include "GeneralLibrary/UsageLog/TnLogging.h"
#include "IStage/ISActiveWord.h"
#include "IStage/ISBookServices.h"
#include "IStage/ISMediaText.h"
#include "IStage/ISReadingServices.h"
#include "IStage/ISSndApi.h"
#include "IStage/StoryTextLayer.h"

#include <GLES/gl.h>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

TnLogging* gLog = nullptr;
int gExitReason = eTitleExit_Normal;

// The touch chime, played through the sound engine.
class Chime {
public:
  void start() { GESound::sndInit(); }
  void stop() { GESound::sndUnInit(); }
  void play() {
    GESound::PlayParams params;
    params.volume = 255;
    GESound::sndPlayByFileName("Data/Sounds/touch.wav", &params);
  }
  void update(float dt) {
    if (GESound::sndIsInited()) GESound::sndUpdate(dt);
  }
};

// The demo's book: on spread 0, page 1, reading level 0 it has one story
// text, which the demo scene's story-text layer shows. The cue "story"
// (package 0, no sound) reads it: each signal lights up one word.
class DemoBook : public IStage::ISReadingServices, public IStage::ISBookServices {
public:
  void start() {
    initStoryText("Once upon a time", mStory);
    mStory.m_text = "Once upon a time";
    mStory.m_position = {20, 215};
    mStory.m_size = {200, 50};
    IStage::ISSetReadingServices(this);
    IStage::ISSetBookServices(this);
    ISSnd_InitSequencer();
    IStage::ISSequencer::Load("Data/Demo/", "Data/Demo/storycues.xml", 0, *IStage::ISSequencer::s_NameToSoundCue[0]);
  }
  // Reads the story over and over.
  void read(FlashScene* scene) {
    mText = scene ? dynamic_cast<ISMediaText*>(scene->GetChild("P1L0", true)) : nullptr;
    if (!mText) return;
    ISSndSeqCallback heard;
    heard.event = [this](const ISSequencerEvent& e) { light((int)e.value - 1); };
    ISSnd_PlaySequence("story", 1, -1, 0, 2 | 4, nullptr, true, &heard);
  }
  void update(float dt) { ISSnd_RunSequencer(std::min((int)(dt * 1000.0f), 100)); }
  void stop() {
    ISSnd_DestroySequencer();
    IStage::ISSetReadingServices(nullptr);
    IStage::ISSetBookServices(nullptr);
    mText = nullptr;
  }

  int GetCurrentSpreadIndex() const override { return 0; }
  int GetCurrentPageIndex() const override { return 0; }
  int GetReadMode() const override { return 0; }
  int GetReadLevel() const override { return 0; }
  const PageResource* GetCurrentPage() const override { return nullptr; }
  const StoryText* GetStoryText(int page, int level, int spread) override {
    return page == 0 && level == 0 && spread == 0 ? &mStory : nullptr;
  }
  bool GetPTAWord(const std::string&) override { return false; }
  void PlayVDWord(const std::string&) override {}
  void CheckBadge(int, const char*) override {}
  void PlayTappedWord(ISActiveWord*) override {}
  void SavePlbDatabase() override {}
  void UpdateLevelingToArchive() override {}
  std::string GetBookName() const override { return "Demo"; }
  std::string GetLanguage() const override { return "en"; }
  void SendSpreadEvent(const char*, int) override {}

private:
  // Only word `index` is highlighted (none for -1).
  void light(int index) {
    if (!mText) return;
    for (int i = 0; i < mText->GetWordCount(); ++i)
      mText->GetWordByIndex(i)->SetHighlightStatus(i == index ? ISActiveWord::HIGHLIGHTED : ISActiveWord::NORMAL);
  }

  StoryText mStory;
  ISMediaText* mText = nullptr;  // a node of the demo scene
};

class TitleScene : public IScene {
public:
  void EnterScene(RDataStreamShell&) override {
    GetTheApp()->initDevice();
    mChime.start();
    mPicture = gxGetTextureManager2()->LoadTexture("Data/Images/quadrants.png", false);
    FTFGenConfig config{};
    FTF_InitConfig(&config);
    config.resolution = 96;
    config.pointSize = 14;
    config.antialias = 1;
    config.preRender = 1;
    config.lastChar = 255;
    mFont = FTF_CreatUesrFont(config, "Sans");
    FlashRenderManager::instance().Init(2);
    IStage::RegisterStoryTextLayer();
    mBook.start();
    // The demo scene's camera shows it in the lower right of the screen.
    if (mDemoFile.Load("Data/Demo/demo.xml")) {
      mDemo = mDemoFile.CreateScene("Demo");
      FlashRenderManager::instance().GetSceneGraph(1)->AddNode(mDemo, false);
      mDemo->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_PLAY_ON);
      mBook.read(mDemo);
    }
    if (!mDemo) std::printf("TestTitle: no demo scene\n");
    if (!mPicture) std::printf("TestTitle: no picture\n");
    if (!mFont) std::printf("TestTitle: no font\n");
  }

  void ExitScene() override {
    // The graphs own the scene; they go before the file its nodes point into,
    // and before the book whose story text they show; the book's cues go
    // before the sound engine.
    FlashRenderManager::instance().Init(2);
    mBook.stop();
    mChime.stop();
    mDemo = nullptr;
    mDemoFile.Free();
    if (mPicture) gxGetTextureManager2()->ReleaseTexture(mPicture);
    if (mFont) FTF_DestroyFont(mFont);
    mPicture = nullptr;
    mFont = nullptr;
  }

  bool InputMsgHandler(const InputMessage& msg) override {
    if (msg.type == IMT_TouchDown) mChime.play();
    if (msg.type == IMT_TouchDown || msg.type == IMT_TouchDrag) {
      mMarkerX = msg.pos.x;
      mMarkerY = msg.pos.y;
      if (msg.type == IMT_TouchDown) touchDemo((float)msg.pos.x, (float)msg.pos.y);
      return true;
    }
    if (msg.type == 1 && msg.keys == 0x10 && !GetTheApp()->isAudioCaptureEnabled()) {
      char folder[256];
      if (sys::getProfilePath(folder, sizeof(folder)))
        GetTheApp()->startAudioCapture(std::string(folder) + "voice.wav", 0);
      return true;
    }
    if (msg.type == 1 && msg.keys == 0x20) {
      GetTheApp()->stopAudioCapture();
      return true;
    }
    if (msg.type == 1 && msg.keys == 0x100) {
      sys::pushApp("widget.so");
      return true;
    }
    return false;
  }

  bool OnUpdate(float dt) override {
    mChime.update(dt);
    mBook.update(dt);
    FlashRenderManager::instance().Update(dt);
    return true;
  }

  bool OnRender() override {
    glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
    FlashRenderManager& flash = FlashRenderManager::instance();
    flash.BeginDraw();  // 2D mode over the screen, cleared
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.01f);
    flash.DrawGameScene();
    flash.EndDraw();
    glDisable(GL_ALPHA_TEST);
    if (mPicture) {
      Render2D& r2d = Render2D::instance();
      r2d.begin(3);
      r2d.swapTexture(mPicture, 1, 0.0f);
      const std::int32_t l = 20 << 16, t = 20 << 16, r = 84 << 16, b = 84 << 16;
      const std::int32_t xy[8] = {l, t, r, t, r, b, l, b};
      const std::int32_t st[8] = {0, 0, 1 << 16, 0, 1 << 16, 1 << 16, 0, 1 << 16};
      const std::uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
      r2d.writeQuad(xy, st, white);
      r2d.end();
    }
    if (mFont) {
      std::wstring text;
      FTF_UFT8ToUnicode("Hello, tablet! \xC3\x84\xC3\x96\xC3\x9C", text);
      FTVector4 colours[2] = {{0, 0, 0, 4096}, {4096, 4096, 4096, 4096}};  // shadow, text
      FTF_DrawText(mFont, text.c_str(), 120, 30, colours, 0, 0, FTF_SINGLELINE2, nullptr);
    }
    glDisable(GL_TEXTURE_2D);
    GLDynamicRender& prim = GLDynamicRender::instance();
    prim.DrawQuad(20, 120, 200, 200, tMath::tVector<float, 4>{0.0f, 0.8f, 0.0f, 1.0f});
    prim.DrawLine(220, 120, 460, 120, tMath::tVector<float, 4>{1.0f, 1.0f, 1.0f, 1.0f});
    if (mMarkerX >= 0)
      prim.DrawQuad((float)mMarkerX - 4, (float)mMarkerY - 4, (float)mMarkerX + 4, (float)mMarkerY + 4,
                    tMath::tVector<float, 4>{1.0f, 0.0f, 1.0f, 1.0f});
    glEnable(GL_TEXTURE_2D);
    return true;
  }

private:
  // A screen point goes into the scene through its camera.
  void touchDemo(float x, float y) {
    if (!mDemo || !mDemo->GetCameraWorldMatrix()) return;
    auto* sprite = dynamic_cast<SpriteNode*>(mDemo->PickNode(mDemo->GetCameraWorldMatrix()->TransformPoint(x, y)));
    if (sprite) sprite->PlayAnimation("Press", FLASH_PLAY_ONCE, FLASH_CHILD_STOP_AT_END, 0);
  }

  FlashFile mDemoFile;
  FlashScene* mDemo = nullptr;  // owned by the render manager's graph
  GLTexture* mPicture = nullptr;
  _FTFont* mFont = nullptr;
  int mMarkerX = -1, mMarkerY = -1;
  Chime mChime;
  DemoBook mBook;
};

class TitleState : public IGameState {
public:
  TitleState() : IGameState(0) {}
  void OnEnterState() override { PushScene(new TitleScene(), RA_Suspend, true); }
};

TitleState* gState = nullptr;

long onEnter() {
  gLog = new TnLogging();
  gLog->logTitleStart();
  gState = new TitleState();
  appGet()->LaunchGameState(gState);
  return 0;
}
long onExit() {
  if (gLog) gLog->logTitleExit((TitleExitReason)gExitReason);
  delete gLog;
  gLog = nullptr;
  delete gState;
  gState = nullptr;
  return 0;
}
long onUpdate(const float&) { return 0; }
long onRender() { return 0; }
long onMsg(const InputMessage&) { return 0; }
long onError(const char*, bool) { return 0; }
long onResize(int, int, int, int) { return 0; }
long onPowerLow() {
  std::printf("TestTitle: low power\n");
  return 0;
}
long onSuspend() {
  std::printf("TestTitle: suspended\n");
  return 0;
}
long onResume() {
  std::printf("TestTitle: resumed\n");
  return 0;
}
void onSwapBuffer() {}

long startTitle() {
  appSetEnterCallback(onEnter);
  appSetExitCallback(onExit);
  appSetUpdateCallback(onUpdate);
  appSetRenderCallback(onRender);
  appSetMsgHandleCallback(onMsg);
  appSetErrorCallback(onError);
  appSetResizeCallback(onResize);
  appPowerLowCallback(onPowerLow);
  appSuspendCallback(onSuspend);
  appResumeCallback(onResume);
  appSetTitleExitReasonHandler([](int reason) { gExitReason = reason; });
  GLPort::SetSwapHook(onSwapBuffer);
  return 0;
}

}  // namespace

// The entry point: the application object, started by this title's callbacks.
extern "C" __attribute__((visibility("default"))) boost::shared_ptr<CAppInterface> CreateApp(void* arg) {
  appSetInitHook(startTitle);
  return boost::shared_ptr<CAppInterface>(new EgApp(arg));
}
