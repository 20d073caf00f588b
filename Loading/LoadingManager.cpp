#include "Loading/LoadingManager.h"

#include "DataBase/BookAppConfig.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashRenderManager.h"
#include "GEBase/ContentPath.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "Loading/LoadableSpread.h"
#include "Vireo/WqEngine.h"
#include "deviceplatform/Kernel.h"

#include <algorithm>
#include <string>

namespace {

tthread::thread* startThread(LoadingManager::WorkerFn fn, void* arg) { return new tthread::thread(fn, arg); }

LoadingManager::ThreadStarter gThreadStarter = startThread;

bool clockIsVirtual() {
  Orvane::Tessel::CKernelHub kernel;
  return kernel.IsClockVirtual();
}

std::string bookKey(const char* key) {
  std::string path;
  BookAppConfig::BuildBookConfigPath(path, key, Vireo::WqEngine::instance()->getBookName());
  std::string value;
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(path.c_str(), nullptr, true), value);
  return value;
}

}  // namespace

void LoadSpread(void* param) {
  SpreadLoadParam* load = static_cast<SpreadLoadParam*>(param);
  const std::uint32_t t0 = sys::getTimeMS();
  load->spread->Active();
  if (!tthread::this_thread::stop_requested()) load->spread->DecodePageImages(load->page);
  const std::uint32_t t1 = sys::getTimeMS();
  // The worker must not change the process-wide trace category the main
  // thread's traces read: it passes its own.
  traceInCategory(0xFFFFFFFFu, "Loading/LoadingManager", __LINE__, false, false, false,
                  "--------------------LoadingManager : Spread Acivate duration = %.4f",
                  (double)((float)(t1 - t0) / 1000.0f));
}

bool LoadTexture(void* param) {
  SpreadLoadParam* load = static_cast<SpreadLoadParam*>(param);
  load->spread->SetCurrentPage(load->page);
  return load->spread->PreparePage();
}

void LoadingManager::SetThreadStarter(ThreadStarter starter) { gThreadStarter = starter ? starter : startThread; }

LoadingManager::LoadingManager() { Init(); }

LoadingManager::~LoadingManager() {
  ShowLoading(false);
  delete m_loadingScene;
  m_loadingScene = nullptr;
  m_loadingFile.Free();
  if (m_thread) {
    m_thread->join();
    delete m_thread;
    m_thread = nullptr;
  }
}

void LoadingManager::Init() {
  std::string path = bookKey("LoadingScene.FlashBasePath") + bookKey("LoadingScene.FlashFile");
  std::replace(path.begin(), path.end(), '\\', '/');
  // A missing animation leaves an empty scene: loads still run, unanimated.
  if (contentpath::allowJoined(bookKey("LoadingScene.FlashBasePath"), path,
                               "the book's configuration (LoadingScene)") &&
      m_loadingFile.Load(path) && !m_loadingFile.GetSceneDatas("Scene 1"))
    GE_TRACE("Loading/LoadingManager", "Loading scene %s has no scene \"Scene 1\": loads run without their animation",
             path.c_str());
  m_loadingScene = m_loadingFile.CreateScene("Scene 1");
}

void LoadingManager::RunWorker(void* self) {
  LoadingManager* m = static_cast<LoadingManager*>(self);
  m->m_workerStarted = true;
  m->m_workerFn(m->m_workerArg);
}

void LoadingManager::StartLoad(void* param) {
  m_workerFn = LoadSpread;
  m_postFn = LoadTexture;
  m_finished = false;
  m_workerArg = m_postArg = param;
  ShowLoading(true);

  // Stopping the music and ambience belongs to the main thread.
  SpreadLoadParam* load = static_cast<SpreadLoadParam*>(param);
  if (load && load->spread) load->spread->BeforeActive();

  m_workerStarted = false;
  m_virtualFrames = 0;
  m_thread = gThreadStarter(RunWorker, this);
  if (m_thread && (m_workerStarted || m_thread->joinable())) return;

  // No worker: the spread must still be activated before the post step
  // prepares its page, so it is done here, on the main thread.
  delete m_thread;
  m_thread = nullptr;
  GE_TRACE("Loading/LoadingManager", "LoadingManager : the worker thread could not start; activating the spread here");
  m_workerFn(m_workerArg);
  m_workerFn = nullptr;
  m_workerArg = nullptr;
}

void LoadingManager::Update(float dt) {
  if (m_loadingScene && m_shown) m_loadingScene->Update(dt, false);
  if (m_thread) {
    // On a virtual clock the frames do not wait for real time, so a load
    // would end on whichever frame the worker happened to finish in: there
    // the load's second frame waits for the worker, and the load always ends
    // on it whatever the machine's load (its first frame shows the load
    // running, as the boot logo needs to see).
    if (clockIsVirtual()) {
      if (++m_virtualFrames < kVirtualLoadFrames) return;
    } else if (m_thread->joinable()) {
      return;
    }
    m_thread->join();
    m_workerFn = nullptr;
    m_workerArg = nullptr;
    delete m_thread;
    m_thread = nullptr;
  }
  if (!m_postFn || m_postFn(m_postArg)) {
    ShowLoading(false);
    m_finished = true;
  }
}

void LoadingManager::StopLoad() {
  if (!m_thread) return;
  m_thread->stop();
  delete m_thread;
  m_thread = nullptr;
}

void LoadingManager::ShowLoading(bool show) {
  if (show == m_shown) return;
  m_shown = show;
  if (!m_loadingScene) return;
  if (show) {
    if (SceneGraph* graph = FlashRenderManager::instance().GetSceneGraph(1)) graph->AddNode(m_loadingScene, true);
  } else {
    m_loadingScene->RemoveFromParent();
  }
}

void LoadingManager::SetPostFun(PostFn fn, void* arg) {
  m_postFn = fn;
  m_postArg = arg;
}
