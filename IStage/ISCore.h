#pragma once
// The stage context: one flat set of functions through which every part of
// the title reaches the reading position, the strings derived from it, the
// current player, the paths of the child's recordings and of the shared
// cross-levelling file, the two position badges, every usage-log record and
// the one save of all progress. Only the usage-log object and the pending
// exit reasons and score are kept here; the rest is read from the book
// (IStage/ISReadingServices.h) and the device at the moment of the call.
#include "GeneralLibrary/UsageLog/Logging.h"

#include <string>

using tPlayerID = unsigned;

// Reading context. Without the book's services the position is spread 0,
// page index 0.
int ISCore_GetSpreadIndex();
// The page number: page index + 1.
int ISCore_GetPageId();
// "<spread>_<page number>".
std::string ISCore_GetSpreadPageString();
// "<spread>_<page number>.wav": the child's recording of this page.
std::string ISCore_GetAudioNameBySpread();
// Badge 3 with the spread index.
void ISCore_AchievementCheckAccessStory();
// In read mode 2 only (the story is not read aloud): badges 1 and 18 with
// "<spread>-<page number>".
void ISCore_AchievementCheckTUVI();

// Player and paths.
tPlayerID ISCore_GetPlayerId();
int ISCore_GetPlayerProfileGrade();
// The folder of the child's voice recordings for this title.
std::string ISCore_GetAudioPathByPlatform();
// The cross-levelling file shared by all titles of the player.
std::string ISCore_GetGlobalBookArchivePathWithName();

// Usage log. The record writers need the object: between the book's start
// (ISCore_CreateLogging) and its exit (ISCore_DestroyLogging); outside that
// time they write nothing.
void ISCore_CreateLogging();
void ISCore_DestroyLogging();
// The object itself (null outside the book's lifetime).
Logging* ISCore_GetLogging();
void ISCore_LogTitleStart();
void ISCore_LogTitleExit();
void ISCore_LogSetTitleExitReason(TitleExitReason reason);
// The same as an application-object handler: the book application registers
// it with appSetTitleExitReasonHandler, so the platform's exit reason (3 when
// the title was interrupted) is what the title-exit record writes.
void ISCore_OnTitleExitReason(int reason);
void ISCore_LogGameStart(const char* name);
void ISCore_LogGameExit();
void ISCore_LogGameAreaStart(const char* name);
void ISCore_LogGameAreaExit();
void ISCore_LogActivityStart(const char* activity, const char* mode, const char* level);
void ISCore_LogSetActivityExitReason(ActivityExitReason reason);
void ISCore_LogSetActivityExitScore(int score);
// Writes the pending reason and score, then resets them to 1 and 0.
void ISCore_LogActivityExit();
void ISCore_LogCyoStart(const char* id, const char* sublevel);
void ISCore_LogCyoExit(const char* id, const char* sublevel);
void ISCore_LogLevelUp(const char* level);
void ISCore_LogLevelDown(const char* level);
void ISCore_LogTutorialStart(const char* name);
void ISCore_LogTutorialExit();
void ISCore_LogAchievementEarned(unsigned short id, bool shown);
void ISCore_LogHintRequest(int questionId, const char* text);
// A semi-correct untimed answer is logged as a wrong one.
void ISCore_LogQuestion(AnswerType type, int questionId, const char* params, const char* answer, int time);

// Saves all progress of the current player (nothing for player 3): the
// learned words, the levelling, the reading position, then the whole save
// file. Returns 0.
int ISCore_SaveAll();
