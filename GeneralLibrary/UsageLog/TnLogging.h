#pragma once
// The usage log over the platform's log files: title, game, game-area and
// activity records go to the title's log, the others to the application
// manager's. Every event logged is echoed as an indented line on standard
// output. Events that arrive out of order are dropped without a word.
#include "GeneralLibrary/UsageLog/Logging.h"

class TnLogging : public Logging {
public:
  void logTitleStart() override;
  void logTitleExit(TitleExitReason reason) override;
  void logGameStart(const char* id) override;
  void logGameExit() override;
  void logGameAreaStart(const char* id) override;
  void logGameAreaExit() override;
  void logActivityStart(const char* activity, const char* mode, const char* level) override;
  void logActivityExit(int score, ActivityExitReason reason) override;
  void logCyoStart(const char* id, const char* sublevel) override;
  void logCyoExit(const char* id, const char* sublevel) override;
  void logLevelUp(const char* newLevel) override;
  void logLevelDown(const char* newLevel) override;
  void logTutorialStart(const char* id) override;
  void logTutorialExit() override;
  void logAchievementEarned(unsigned short id, bool toProfile) override;
  void logHintRequest(int questionID, const char* params) override;
  void logQuestion(AnswerType type, int questionID, const char* params, const char* answer, int time) override;
};
