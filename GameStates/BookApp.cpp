#include "GameStates/BookApp.h"

#include "DataBase/BookAppConfig.h"
#include "DataBase/Curriculum/CurriculumTypes.h"  // registers Vireo_EActivityType
#include "GEBase/File.h"
#include "GEBase/Math/Mat4x4MulCache.h"
#include "GEBase/Trace.h"
#include "GERender/GLPort.h"
#include "GERender/GLTexture.h"
#include "GERender/Render2D.h"
#include "GERender/RenderHeader.h"
#include "GERender/TextureManager.h"
#include "GameStates/BookSceneHooks.h"
#include "GameStates/BookWiring.h"
#include "GameStates/GameState.h"
#include "GameStates/MiniGameId.h"
#include "GameStates/PictureDictionary.h"
#include "GeneralLibrary/BaseFramework/AppGameManager.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"
#include "IStage/ISCore.h"
#include "Loading/LoadingManager.h"
#include "Spreads/SpreadPage.h"
#include "UserArchive/PlayerProfile.h"
#include "Vireo/WqEngine.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/SystemData.h"

#include <cmath>
#include <string>

namespace {

// The badge type of a voice the child recorded for the current page.
constexpr int kVoiceRecordedBadge = 13;

GameState* g_pGameStates = nullptr;
BootLogo gBootLogo;

GLTexture* loadLogoTexture(const char* path) { return gxGetTextureManager2()->GetTexture(path); }
void releaseLogoTexture(GLTexture* texture) { gxGetTextureManager2()->ReleaseTexture(texture); }
bool loadingFinished() { return LoadingManager::instance().IsFinised(); }

std::int32_t fixed16(float v) { return (std::int32_t)std::lround(v * 65536.0f); }

// The book starts from a damaged configuration only when what was read of it
// names the book's structure: without it no spread would load, and the title
// would stay on its boot logo.
bool bookCanStartFrom(std::string& missing) {
  std::string key, path;
  BookAppConfig::BuildBookConfigPath(key, "BookStructPath", appGet()->GetAppName());
  if (gConfigFile.getProperty_String(key.c_str(), path) && !path.empty()) return true;
  missing = "names no book structure (" + key + ")";
  return false;
}

}  // namespace

void DrawBootTexture(GLTexture* texture) {
  if (!texture) return;
  RH_Set2DMode(0, 0, GScreenWidth, GScreenHeight);
  GLPort::tglPushMulAlpha(1.0f);
  Render2D& r = Render2D::instance();
  r.begin(3);
  const float scroll = 0.0f;
  r.swapTexture(texture, 1, scroll);
  if (!texture->InVRAM()) texture->Prefetch();
  const float w = (float)texture->width();
  const float h = (float)texture->height();
  const std::int32_t xy[8] = {0, 0, fixed16(w), 0, fixed16(w), fixed16(h), 0, fixed16(h)};
  const std::int32_t st[8] = {0, 0, fixed16(1), 0, fixed16(1), fixed16(1), 0, fixed16(1)};
  r.writeQuad(xy, st, nullptr);
  r.end();
  GLPort::tglPopAlpha();
}

BootLogo::BootLogo() : load(loadLogoTexture), release(releaseLogoTexture), draw(DrawBootTexture) {}

bool BootLogo::drawLogo() {
  if (!m_texture) return false;
  draw(m_texture);
  return true;
}

bool BootLogo::Render(const std::string& bookName, bool (*loadFinished)()) {
  if (!m_logo) return false;
  if (!m_texture) {
    if (bookName.empty()) return drawLogo();
    const std::string path = "Data/" + bookName + "/Logo_Screen/bg1.udi";
    m_texture = load(path.c_str());
    if (!m_texture) m_logo = false;
    return drawLogo();
  }
  if (!m_loadStarted) {
    // The loading manager counts as finished before any load: a load must
    // first be seen running.
    if (!loadFinished()) m_loadStarted = true;
    return drawLogo();
  }
  if (loadFinished()) {
    m_logo = false;
    release(m_texture);
    m_texture = nullptr;
    return drawLogo();
  }
  return drawLogo();
}

long appInitHook() {
  appSetEnterCallback(BookApp::Enter);
  appSetExitCallback(BookApp::Exit);
  appSetUpdateCallback(BookApp::Update);
  appSetRenderCallback(BookApp::Render);
  appSetMsgHandleCallback(BookApp::MsgHandle);
  appSetErrorCallback(BookApp::Error);
  appSetResizeCallback(BookApp::Resize);
  appPowerLowCallback(BookApp::PowerLow);
  appSuspendCallback(BookApp::SuspendApp);
  appResumeCallback(BookApp::ResumeApp);
  appSetDamagedConfigCheck(bookCanStartFrom);
  bookscene::WireTitle();
  return 0;
}

GameState* BookApp::GetGameState() { return g_pGameStates; }

long BookApp::Enter() {
  AppGameManager* manager = appGet();
  Vireo::WqEngine::instance()->setBookName(manager->GetAppName());
  // Saves killed in an earlier run (the book, a photo, the shared file) left
  // their temporaries in the player's folder: gone before anything there is
  // read or written.
  CSystemData* system = CSystemData::Instance();
  removeAtomicLeftoversBelow(system->GetLocalDataPath(system->GetCurrentPlayerID(), "").raw().c_str());
  GetTitleArchiver()->load();
  // The title's spreads run full pages (the book scene registers their
  // script class with its others).
  RegisterSpreadPages();
  bookscene::RegisterPictureDictionary();
  g_pGameStates = new GameState();
  manager->LaunchGameState(g_pGameStates);
  unsigned traceLevel = 0;
  if (BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom("Debug.TraceLevel", nullptr, true), traceLevel))
    setTraceLevel(traceLevel);
  // The matrix-product cache stays off whatever "Debug.MatCacheEnable" says.
  Singleton<Mat4x4MulGcCacheManager, Tag_Singleton_Auto>::instance().setEnabled(false);
  ISCore_CreateLogging();
  ISCore_LogTitleStart();
  return 0;
}

long BookApp::Exit() {
  if (LoadingManager::isCreated()) LoadingManager::instance().StopLoad();
  ISCore_LogTitleExit();
  ISCore_DestroyLogging();
  if (g_pGameStates) {
    delete g_pGameStates;
    g_pGameStates = nullptr;
  }
  return 0;
}

long BookApp::Update(const float&) { return 0; }

long BookApp::Render() {
  gBootLogo.Render(Vireo::WqEngine::instance()->getBookName(), loadingFinished);
  return 0;
}

long BookApp::MsgHandle(const InputMessage&) { return 0; }
long BookApp::Error(const char*, bool) { return 0; }
long BookApp::Resize(int, int, int, int) { return 0; }

long BookApp::PowerLow() {
  ISCore_SaveAll();
  return 0;
}

long BookApp::SuspendApp() {
  // The child may record a voice while the title is away (the microphone
  // widget runs as another application): the next resume looks for it.
  Vireo::WqEngine::instance()->setCheckVoiceOnResume(true);
  return 0;
}

long BookApp::ResumeApp() {
  Vireo::WqEngine* engine = Vireo::WqEngine::instance();
  // Without a recording the check stays pending for the next resume.
  if (engine->getCheckVoiceOnResume() && File::isFileExist(engine->getCurrentKidVoiceFullPath().c_str())) {
    Vireo::WqEngine::CheckBadge(kVoiceRecordedBadge, nullptr);
    engine->setCheckVoiceOnResume(false);
  }
  engine->ResumeAmbient();
  engine->ResumeMusic();
  return 0;
}
