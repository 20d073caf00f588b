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
#include "GeneralLibrary/ScriptManager/EngineObject.h"
#include "Vireo/BookSceneLinks.h"
#include "GEBase/Math/tMath.h"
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
struct StoryText;
struct StoryTextDatabase;
struct lua_State;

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

class WqEngine : public lua_tinker::engine_object {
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

  // ---- story text, word texts, highlighting (WqEngineMedia.cpp) ----------------
  // The story text of a page at a level; -1 for any argument means the
  // current page, read level or spread. Null (traced) when there is none.
  StoryText* getStoryText(int page, int level, int spread);
  // The story-text id of a page at a level ("2_1_L1_Story"; no letter for 'X').
  std::string storyTextId(int page, int level, int spread) const;
  bool haveStoryText();
  void setStoryTextContent(int page, int level, int spread, const char* text);
  void setStoryTextSize(int page, int level, int spread, const tMath::tVector<float, 2>& size);
  void setStoryTextPosition(int page, int level, int spread, const tMath::tVector<float, 2>& position);
  void setStoryTextLeading(int leading);
  int getStoryTextLeading();
  void setStoryTextDirty(bool dirty);
  bool getStoryTextIsDirty();
  void saveStoryText() const;
  const char* getLocalText(const char* key);
  StoryText* getVdWord(const char* key);
  StoryText* getPTAWord(const char* word);
  const char* getVDDescription(const char* word);
  void playVDWord(const std::string& word);
  void _playVDWord(const char* word);
  bool isVDPlaying() const;
  // Colour packed red in the low byte, alpha in the high byte.
  void setWordHighLight(unsigned colour);
  void playWordHighLight(const char* word);
  void stopWordHighLight();
  const std::vector<ISActiveWord*>& getHighlightedWords() const { return m_highlightedWords; }
  // What the engine keeps of the current page's scene for its script (the
  // lit words, the tapped word) is switched off and forgotten. The page
  // calls it as its scene goes, before a node of it is deleted, and again
  // after its script's OnTerminate, whatever that called.
  void letGoOfPageScene();

  // ---- video and the microphone widget (WqEngineMedia.cpp) ------------------
  // False when the file is missing or the device does not start it. A
  // start pauses the page (its Pause handler runs) and stops the video
  // before (the page's Resume handler runs): a play or stop those handlers
  // ask for while the start is under way is refused and named in the trace,
  // so one start makes one player and none is lost.
  bool playVideo(const char* name, bool breakable);
  void stopVideo();
  bool isVideoPlaying() const;
  bool isVideoBreakable() const;
  void renderVideo() {}
  std::string getCurrentKidVoiceFullPath() const;
  bool LoadMicrophoneWidget();
  bool getCheckVoiceOnResume() const { return m_checkVoiceOnResume; }
  void setCheckVoiceOnResume(bool on) { m_checkVoiceOnResume = on; }

  // ---- reading levels (WqEngineLevels.cpp) ----------------------------------
  void initLeveling();
  void setReadLevel(ELevelId level);
  bool assessAnswers(const std::vector<AnswerPool>& answers);
  bool levelingCorrectA();
  bool levelingWrongA();
  bool assessLevelingResult();
  ELevelId retrieveSuggestLevelFromUserGrade(int grade);
  void updateTitleLevelToArchive();
  void updateUserGradeToArchive();
  void updateLevelingRuntimeToArchive();
  void updateLevelingToArchive();
  int getBookLvRangeLow() const { return m_bookLevelBase + 1; }
  int getBookLvRangeHigh() const { return m_bookLevelBase + 3; }
  int clampToBookLv(int level) const;
  int transToLevelRange(ELevelId level) const;
  int ReadingLevelToCrossLevel(ELevelId level) const { return m_lvRangeLow + level - 1; }
  int getLvRangeHigh() const { return m_lvRangeHigh; }
  ELevelId CrossLevelToReadingLevel(int cross) const { return static_cast<ELevelId>(cross - m_lvRangeLow + 1); }
  bool CheckCrossLevelingChanged(int, bool) { return true; }
  void SaveCrossLeveling(ELevelId level, bool raised);
  bool updateCrossLevel(ELevelId level, bool raised);
  int GetSuggestedLevelFromCossLeveling();
  int getTitleLevel() const { return m_titleLevel; }
  int getPrevTitleLevel() const { return m_prevTitleLevel; }
  int getUserGrade() const { return m_userGrade; }
  char getBookLevelLetter() const { return m_bookLevelLetter; }
  int getBookLevelBase() const { return m_bookLevelBase; }
  // The display name of level 1..3; empty for any other.
  std::string getLevelName(int level) const;
  void getLevelingCounters(int& answered, int& correct, int& wrong) const {
    answered = m_levelingAnswered;
    correct = m_levelingCorrect;
    wrong = m_levelingWrong;
  }

  // ---- badges and tutorials (WqEngineBadges.cpp) -----------------------------
  static bool CheckBadge(int type, const char* argument);
  static void CheckGeneralBadge(int type, const char* format, ...);
  static bool LogAndShowAchievement(int id, int type);
  static void ShowLevelUpPopUp();
  static void UnlockBadge(int id);
  static bool IsBadgeUnlocked(int id);
  static bool IsBadgeCompleted(int id);
  static bool CompleteBadge(int id);
  static int GetAchivementCompleteCount(int id);
  static int GetBadgeContentIntValue(int id, const char* key);
  static double GetBadgeContentRealValue(int id, const char* key);
  static bool GetBadgeContentBoolValue(int id, const char* key);
  static const char* GetBadgeContentStringValue(int id, const char* key);
  static bool SetBadgeContentIntValue(int id, const char* key, int value);
  static bool SetBadgeContentRealValue(int id, const char* key, double value);
  static bool SetBadgeContentBoolValue(int id, const char* key, bool value);
  static bool SetBadgeContentStringValue(int id, const char* key, const char* value);
  bool isTutorialChecked(int index);
  void setTutorialChecked(int index);

  // ---- script interface (WqEngineScript.cpp) --------------------------------
  // The class "WqEngine", the global "VroInstance" and the badge functions in
  // the general Lua state (or the given one); the badge functions also go to
  // the script-coroutine state, where scripted achievements run.
  static void RegisterToLua(lua_State* L = nullptr);
  // The fourteen badge globals alone.
  static void RegisterBadgeFunctions(lua_State* L);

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
  // The player closed and deleted; the page is not resumed.
  void closeVideo();
  // A refusal while a video starts, said once a start.
  void refuseDuringVideoStart(const char* call, const char* name);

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
  VideoPlayer* m_videoPlayer = nullptr;  // owned
  // A playVideo is under way (its pause and its stop of the video before).
  bool m_videoStarting = false;
  bool m_videoRefusalSaid = false;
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
