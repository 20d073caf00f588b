#pragma once
// The usage log: what the child does in the title, as nested events (title,
// game, game area, activity, and a Cyo inside an activity) plus free-standing
// level, tutorial, achievement, hint and answer events. The interface holds
// the nesting state; an implementation writes the records.

// Handed to the records as one byte; callers may pass values of their own.
enum TitleExitReason : int {
  eTitleExit_Normal = 0,
  eTitleExit_Interrupted = 3,  // left by the platform, or restarted while open
};

enum ActivityExitReason : int {
  eActivityExit_Superseded = 5,  // closed because another started or an outer level closed
};

enum AnswerType : int {
  eAnswer_Correct = 0,
  eAnswer_CorrectTimed = 1,
  eAnswer_Wrong = 2,
  eAnswer_WrongTimed = 3,
  eAnswer_SemiCorrect = 4,
  eAnswer_SemiCorrectTimed = 5,
};

class Logging {
public:
  virtual ~Logging() = default;
  virtual void logTitleStart() = 0;
  virtual void logTitleExit(TitleExitReason reason) = 0;
  virtual void logGameStart(const char* id) = 0;
  virtual void logGameExit() = 0;
  virtual void logGameAreaStart(const char* id) = 0;
  virtual void logGameAreaExit() = 0;
  virtual void logActivityStart(const char* activity, const char* mode, const char* level) = 0;
  virtual void logActivityExit(int score, ActivityExitReason reason) = 0;
  virtual void logCyoStart(const char* id, const char* sublevel) = 0;
  virtual void logCyoExit(const char* id, const char* sublevel) = 0;
  virtual void logLevelUp(const char* newLevel) = 0;
  virtual void logLevelDown(const char* newLevel) = 0;
  virtual void logTutorialStart(const char* id) = 0;
  virtual void logTutorialExit() = 0;
  virtual void logAchievementEarned(unsigned short id, bool toProfile) = 0;
  virtual void logHintRequest(int questionID, const char* params) = 0;
  virtual void logQuestion(AnswerType type, int questionID, const char* params, const char* answer,
                           int time) = 0;

  bool isTitleOpen() const { return mTitleOpen; }
  bool isGameOpen() const { return mGameOpen; }
  bool isGameAreaOpen() const { return mGameAreaOpen; }
  bool isActivityOpen() const { return mActivityOpen; }
  bool isCyoOpen() const { return mCyoOpen; }

protected:
  bool mTitleOpen = false;
  bool mGameOpen = false;
  bool mGameAreaOpen = false;
  bool mActivityOpen = false;
  bool mCyoOpen = false;
};
