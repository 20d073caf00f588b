#pragma once
// The book engine: one process-wide object that knows the book (name,
// language, folder, spread and page descriptions, reading path, story texts),
// the reader's position and settings (read mode, read level, enable flags),
// and the services pages, scripts, activities and the HUD call: page
// turning, page and UI events, narration control, music and ambience, the
// tapped-word player.
//
// Main thread only; the spread loader's worker calls it once, to stop the
// music and ambience while the main thread runs no sound update.
#include "DataBase/Curriculum/CurriculumTypes.h"
#include "DataBase/PageTurningPair.h"
#include "Vireo/BookSceneLinks.h"
#include "Vireo/GlobalSisi.h"

#include <cstdint>
#include <string>
#include <vector>

class FlowChart;
class PageResource;
class SlidingSisiBase;
class SpreadResource;
class VideoPlayer;
class ISActiveWord;
struct StoryTextDatabase;

namespace Vireo {

class MusicAndAmbient;

// 0 read to me: pages are read aloud and turned by themselves, only pages
// that allow it can be turned to, the device may not go idle; 1 read aloud
// page by page (the start value); 2 no narration.
enum EReadMode : int {
  eRM_ReadToMe = 0,
  eRM_ReadAloud = 1,
  eRM_NoNarration = 2,
};

class WqEngine {
public:
  static WqEngine* instance();
  // Reads the configuration and the book, starts sound and sequencer, opens
  // the story texts. Called once, by the book scene.
  static void startUp();
  // Stops the sequencer and the sound engine, closes the story texts and
  // deletes the engine.
  static void shutDown();

  // Reads the book-structure file; false when it cannot be read or has no
  // "Book" element (nothing else is set then).
  bool loadBook(const std::string& path);
  void unloadBook();
  void setBookName(const std::string& name);
  void setBookBasePath(const std::string& folder) { m_bookBasePath = folder; }
  const std::string& getBookName() const { return m_bookName; }
  const std::string& getBookBasePath() const { return m_bookBasePath; }
  const std::string& getLanguage() const { return m_language; }
  int getSisiType() const { return m_sisiType; }

  SpreadResource* getSpreadResource(int index) const;
  int spreadNum() const { return (int)m_spreadResources.size(); }
  // The index must be valid.
  int pageNum(int spread) const;
  PageResource* getPageResource(int spread, int page) const;
  FlowChart* getFlowChart() const { return m_flowChart; }
  SlidingSisiBase* getSlidingSisiBase() const { return m_slidingSisiBase; }
  static bool savePlbDatabase();

  // Story-text databases opened by startUp (null when a file failed to open).
  static StoryTextDatabase* storyTextBase();
  static StoryTextDatabase* storyTextManualBase();
  static const std::string& storyTextFileName();
  static const std::string& storyTextManualFileName();

  // ---- navigation -----------------------------------------------------------
  // The only way a page is changed; called by the reading path once it has
  // chosen a page. False when read mode 0 refuses the page or the pair names
  // no page of the book. An accepted turn stops the managed cues and moves
  // the position at once; the scene is asked to show the page at the start
  // of its next frame (applyPendingTurn), so a page that asks for a turn from
  // its own input or script call is never taken down beneath itself.
  bool turnToPage(const PageTurningPair& pair);
  // Hands the last accepted turn to the scene; the scene calls it first
  // thing every frame. False when no turn was waiting.
  bool applyPendingTurn();
  bool hasPendingTurn() const { return m_hasPendingTurn; }
  bool gotoPage(const PageTurningPair& pair);
  bool GotoPage(int spread, int page);
  bool gotoNextPage();
  bool gotoPrevPage();
  bool gotoFirstPage();
  bool haveNextPage() const;
  bool havePrevPage() const;
  void launchNextpage();
  void setLastPage(int spread, int page);
  bool gotoLastPage();
  PageTurningPair getLastPage() const { return m_lastPage; }
  int getCurrentSpread() const { return m_curSpread; }
  int getCurrentPage() const { return m_curPage; }
  SpreadResource* getCurrentSpreadResource() const { return m_curSpreadRes; }
  PageResource* getCurrentPageResource() const { return m_curPageRes; }

  bool checkSpreadToc(const char* name);
  bool jumpBySpreadToc(const char* name);
  bool checkMiniGameToc(const char* name);
  bool jumpByMiniGameToc(const char* name);

  // ---- read modes and narration ---------------------------------------------
  EReadMode getReadMode() const { return m_readMode; }
  bool setReadMode(EReadMode mode, bool keepAutoTurn);
  bool isReadToMeAllowable(int spread, int page) const;
  bool isReadToMeAllowable() const;
  bool getAutoTurnPage() const { return m_autoTurnPage; }
  void setAutoTurnPage(bool on) { m_autoTurnPage = on; }
  void readStory();
  void stopReadStory();
  void cancelReadStory();
  void manualReadStory();
  void forceReadStory();

  // ---- page control ---------------------------------------------------------
  void EnterPause();
  void ExitPause();
  void ExitActivity();
  void RestartActivity();
  void ExitMiniGame();
  void RestartMiniGame();
  IBookPage* GetCurrentSpreadPage() const;
  FlashScene* getFlashScene() const;

  // ---- events and input -----------------------------------------------------
  void SendSpreadEvent(const char* name, int value);
  void SendUIEvent(const char* name, int value);
  void EnableSpreadInput(bool enabled);
  void EnableUIInput(bool enabled);
  void setHUDShow(bool show);
  // The Flash engine's hook for frames marked for events on a named node.
  static void onFrame(const std::string& name, int frame);

  void enableMic(bool on) { m_micEnabled = on; }
  bool isMicEnabled() const { return m_micEnabled; }
  void enableAccelerometer(bool on) { m_accelerometerEnabled = on; }
  bool isAccelerometerEnabled() const { return m_accelerometerEnabled; }
  void enableIdleAnimation(bool on) { m_idleAnimationEnabled = on; }
  bool isIdelAnimationEnabled() const { return m_idleAnimationEnabled; }
  void setUserRecordEnable(bool on) { m_userRecordEnable = on; }
  bool isUserRecordEnable() const { return m_userRecordEnable; }
  ELevelId getReadLevel() const { return m_readLevel; }
  void EnableSoundAutoFade(bool on);

  // ---- music and ambience ---------------------------------------------------
  void PlayMusic(const char* name, bool loop);
  void PlayAmbient(const char* name, bool loop);
  void PauseMusic();
  void ResumeMusic();
  void PauseAmbient();
  void ResumeAmbient();
  bool IsPlayingMusic();
  bool IsPausedMusic();
  bool IsPlayingAmbient();
  bool IsPausedAmbient();
  MusicAndAmbient* getMusicAndAmbient() const { return m_musicAndAmbient; }

  // ---- tapped words ---------------------------------------------------------
  GlobalSisi& getGlobalSisi() { return m_globalSisi; }

  // ---- the book scene -------------------------------------------------------
  // Set by the scene during its start-up, after startUp has run.
  void setGameScene(IBookScene* scene) { m_gameScene = scene; }
  IBookScene* getGameScene() const { return m_gameScene; }

private:
  WqEngine();
  ~WqEngine();
  WqEngine(const WqEngine&) = delete;
  WqEngine& operator=(const WqEngine&) = delete;

  void loadSlidingSisiBase();

  static WqEngine* sInstance;

  bool m_autoTurnPage = false;
  EReadMode m_readMode = eRM_ReadAloud;
  int m_sisiType = -1;  // book key "SISIType": 0 "GlobalSISI", 1 "SlidingSISI"
  std::string m_language;
  std::string m_bookName;
  std::string m_bookBasePath;  // with its trailing '/'
  std::vector<SpreadResource*> m_spreadResources;  // owned
  SpreadResource* m_curSpreadRes = nullptr;
  PageResource* m_curPageRes = nullptr;
  int m_curSpread = -1;
  int m_curPage = -1;
  SlidingSisiBase* m_slidingSisiBase = nullptr;
  MusicAndAmbient* m_musicAndAmbient = nullptr;
  FlowChart* m_flowChart = nullptr;
  VideoPlayer* m_videoPlayer = nullptr;
  int m_bookLevelBase = 0;
  char m_bookLevelLetter = 'L';
  ELevelId m_readLevel = static_cast<ELevelId>(-1);
  int m_titleLevel = -1;
  int m_prevTitleLevel = -1;
  std::string m_levelNames[3];
  int m_userGrade = 0;
  int m_levelingAnswered = 0;
  int m_levelingCorrect = 0;
  int m_levelingWrong = 0;
  int m_lvAssessment = 0;
  float m_lvUpThreshold = 0.0f;
  float m_lvDownThreshold = 0.0f;
  bool m_crossLeveling = false;
  bool m_gradeJudge = true;
  int m_lvRangeLow = 0;
  int m_lvRangeHigh = 0;
  std::uint32_t m_bookVersion = 0;
  std::uint16_t m_bookVerHigh = 0;
  std::uint16_t m_bookVerLow = 0;
  bool m_userRecordEnable = false;
  bool m_checkVoiceOnResume = false;
  bool m_micEnabled = false;
  bool m_accelerometerEnabled = false;
  bool m_idleAnimationEnabled = true;
  PageTurningPair m_lastPage;
  std::vector<ISActiveWord*> m_highlightedWords;  // not owned
  IBookScene* m_gameScene = nullptr;
  GlobalSisi m_globalSisi;
  // An accepted turn the scene has not been given yet.
  PageTurningPair m_pendingTurn;
  bool m_hasPendingTurn = false;
};

}  // namespace Vireo
