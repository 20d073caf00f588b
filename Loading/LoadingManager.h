#pragma once
// Loads another spread's scene file on the one worker thread while the main
// thread keeps drawing a loading animation, then, back on the main thread,
// prepares the new page's textures one slice per frame until the page is
// ready. The book scene starts a load, steps the manager every frame while it
// loads and asks whether it has finished; the boot logo watches the same
// flag; the title's exit stops a load that still runs.
//
// The worker is stopped cooperatively: StopLoad asks it to stop and waits,
// and the spread returns at a point where nothing is half-changed. When the
// worker thread cannot be created, the activation runs on the main thread
// instead, so the post step always finds the spread activated.
#include "FlashRender/FlashFile.h"
#include "GEBase/Singleton.h"
#include "GEBase/tinythread.h"

#include <atomic>

class FlashScene;

class LoadingManager : public Singleton<LoadingManager, Tag_Singleton_Manual> {
public:
  using WorkerFn = void (*)(void*);
  using PostFn = bool (*)(void*);
  // Makes the worker thread; null when it cannot be made. Tests replace it.
  using ThreadStarter = tthread::thread* (*)(WorkerFn fn, void* arg);

  LoadingManager();
  ~LoadingManager();
  LoadingManager(const LoadingManager&) = delete;
  LoadingManager& operator=(const LoadingManager&) = delete;

  // Reads the loading animation named by the book keys
  // "LoadingScene.FlashBasePath" + "LoadingScene.FlashFile".
  void Init();
  // `param` is a SpreadLoadParam that outlives the load. Main thread.
  void StartLoad(void* param);
  // One frame of a load: animation, worker poll, post step. Main thread.
  void Update(float dt);
  bool IsFinised() const { return m_finished; }
  // Asks a running worker to stop and waits for it; the finished flag stays.
  void StopLoad();
  void ShowLoading(bool show);
  void SetPostFun(PostFn fn, void* arg);

  bool IsShown() const { return m_shown; }
  bool HasWorker() const { return m_thread != nullptr; }
  FlashScene* GetLoadingScene() const { return m_loadingScene; }

  static void SetThreadStarter(ThreadStarter starter);

private:
  static void RunWorker(void* self);

  FlashFile m_loadingFile;
  FlashScene* m_loadingScene = nullptr;
  bool m_shown = false;
  WorkerFn m_workerFn = nullptr;
  void* m_workerArg = nullptr;
  PostFn m_postFn = nullptr;
  void* m_postArg = nullptr;
  tthread::thread* m_thread = nullptr;
  bool m_finished = true;
  // Set by the worker as its first act: a thread object that is over without
  // it never ran.
  std::atomic<bool> m_workerStarted{false};
  // Frames of the running load on a virtual clock; it ends on the
  // kVirtualLoadFrames-th, which waits for the worker.
  static constexpr int kVirtualLoadFrames = 2;
  int m_virtualFrames = 0;
};

// The worker and the post step of a spread load; the argument is a
// SpreadLoadParam.
void LoadSpread(void* param);
bool LoadTexture(void* param);
