#pragma once
// The game manager of the title: the engine's whole start-up when the
// application object enters, one update and one render per frame with the
// frame-rate and statistics counters and debug overlays, the debug keys, the
// title's callbacks at fixed points, and the orderly teardown.
#include "GEBase/Singleton.h"
#include "GeneralLibrary/BaseFramework/IGameManager.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class IGameState;
class MessagePublisherBase;

extern const char* GFile;
extern const char* COMMON_LOG;
extern bool GMicrophoneDebugEnabled;
extern std::int32_t GMicrophoneDebugItem;
extern float GMicrophoneDebugItemTuningSpeed[4];

class AppGameManager : public IGameManager, public Singleton<AppGameManager, Tag_Singleton_Manual> {
public:
  enum Counter { kDrawCall = 0, kTexSwap = 1, kTriangles = 2, kScreenPixels = 3 };

  AppGameManager();
  ~AppGameManager() override;

  // Starts the engine; IsStarted() tells whether it did (a title folder
  // without its application name, or whose damaged configuration left
  // nothing to start from, cannot start, and what was begun is undone).
  void Initialize() override;
  void Destroy() override;
  bool IsStarted() const { return mStarted; }
  bool Update(const float& dt) override;
  void Render() override;
  bool InputMsgHandler(const InputMessage& msg) override;

  void Pause() { mPaused = true; }
  void Resume() { mPaused = false; }
  bool IsPaused() const { return mPaused; }
  void ShowFPS(bool show);
  void ShowPerformanceStat(bool show);
  bool IsShowingFPS() const { return mShowFPS; }
  bool IsShowingStat() const { return mShowStat; }
  float GetFrameRate() const { return mFrameRate; }

  void PowerLow();
  void SuspendApp();
  void ResumeApp();
  void Resize(int a, int b, int c, int d);
  bool ErrorMsgBox(const char* text, bool flag);
  int BreakErrorHandle(const char* text);

  void AddTraceMsg(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ClearTraceMsg() { mTraceMsgs.clear(); }
  const std::vector<std::string>& TraceMessages() const { return mTraceMsgs; }

  bool RegisterGameState(const IGameState* state);
  bool UnregisterGameState(const IGameState* state);
  bool InitializeMessageService();
  template <class M>
  bool RegisterMessageDaemon(unsigned proxies, unsigned handlers);

  const std::string& GetAppName() const { return m_AppName; }
  std::size_t PublisherCount() const { return mPublishers.size(); }

private:
  // Removes the message publishers and the message service.
  void releasePublishers();

  // Statistics block: per counter an accumulator, last average, maximum,
  // running total and overall average (groups of four, in that order).
  std::int32_t mStats[20] = {};
  float mStatTime = 0;
  std::int32_t mStatFrames = 0;
  std::int32_t mStatPeriods = 0;
  bool mShowStat = false;
  std::int32_t mFpsFrames = 0;
  float mFpsTime = 0;
  float mFrameRate = 0;
  bool mShowFPS = false;
  bool mPaused = false;
  std::map<std::uint32_t, IGameState*> mStates;
  std::list<MessagePublisherBase*> mPublishers;
  std::vector<std::string> mTraceMsgs;
  std::string m_AppName;
  bool mStarted = false;
};

// The game manager, created on first use.
AppGameManager* appGet();

#include "GeneralLibrary/MessageService/XMessageDaemon.h"

template <class M>
bool AppGameManager::RegisterMessageDaemon(unsigned proxies, unsigned handlers) {
  XMessageDaemon<M>* daemon = createMessageDaemon<M>(proxies, handlers);
  if (!daemon) return false;
  mPublishers.push_back(daemon);
  return true;
}
