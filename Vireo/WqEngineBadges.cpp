// Badges (achievements) and tutorial flags. The engine keeps no badge state:
// the rules and their saved state are the player archive's; the engine turns
// events into rule checks and announces what they complete.
#include "GEBase/Trace.h"
#include "IStage/ISCore.h"
#include "Vireo/EngineArchive.h"
#include "Vireo/EngineConfig.h"
#include "Vireo/WqEngine.h"

#include <cstdarg>

namespace Vireo {

namespace {

const char* const kTraceFile = "Vireo/WqEngine";
const char* const kLevelUp = "Level Up!";
const char* const kNewBadge = "New Badge";
// Picks the popup's text in LogAndShowAchievement and turns on the fallback popup in CheckBadge.
constexpr int kLevelUpType = 6;
// Checked again even when completed.
constexpr int kRepeatingType = 10;

IAchievementRecord& achievements() { return EngineArchive()->Achievements(); }

// Queries of an id no achievement has answer their default, traced.
bool configured(int id, const char* what) {
  if (achievements().IsConfigured(id)) return true;
  GE_TRACE(kTraceFile, "%s: no achievement %d is configured", what, id);
  return false;
}

void traceCompleted(int id) {
  GE_TRACE(kTraceFile, "Achievement %d, %s\n", id, achievements().Description(id).c_str());
}

// Turns a null key into an empty one, so the archive is not handed a null pointer.
const char* key(const char* k) { return k ? k : ""; }

}  // namespace

// Runs every achievement of the type against one argument; a null argument is checked as empty
// text. Those already completed are passed over, except for the repeating type.
bool WqEngine::CheckBadge(int type, const char* argument) {
  const std::string text = argument ? argument : "";
  bool popupShown = false;
  for (int id : achievements().IdsOfType(type)) {
    if (type != kRepeatingType && achievements().IsCompleted(id)) continue;
    if (!achievements().Check(id, text)) continue;
    traceCompleted(id);
    if (LogAndShowAchievement(id, type) && type == kLevelUpType) popupShown = true;
  }
  // A level-up is announced even when no achievement put up a popup, be it that none passed or
  // that those that did lack a configured title or description. If two pass and only one has both
  // texts, its popup is the only one; if neither has, this single one appears.
  if (type == kLevelUpType && !popupShown) ShowLevelUpPopUp();
  return false;
}

// The values behind `format` must match it in number and type, as the compiler cannot check what
// is handed on through a va_list. Completed achievements are skipped here for the repeating type
// as well.
void WqEngine::CheckGeneralBadge(int type, const char* format, ...) {
  for (int id : achievements().IdsOfType(type)) {
    if (achievements().IsCompleted(id)) continue;
    va_list values;
    // Started afresh for each achievement, because a va_list that a callee has read from cannot be
    // used again. Nothing may leave the loop body between va_start and va_end.
    va_start(values, format);
    achievements().CheckGeneral(id, format ? format : "", values);
    va_end(values);
    // CheckGeneral's effect is read from the saved state: the achievement was not completed above,
    // so being completed now means this check did it.
    if (!achievements().IsCompleted(id)) continue;
    traceCompleted(id);
    LogAndShowAchievement(id, achievements().ConfiguredType(id));
  }
}

bool WqEngine::LogAndShowAchievement(int id, int type) {
  // For book "X" and id 12 the title is looked up under "Book.X.Achievements.12.title".
  const std::string base = "Book." + instance()->getBookName() + ".Achievements." + std::to_string(id);
  std::string title, description;
  BookAppConfig::GetValue(configNode(base + ".title"), title);
  BookAppConfig::GetValue(configNode(base + ".discription"), description);
  const bool shown = !title.empty() && !description.empty();
  // The popup says what kind of reward it is; the configured title and
  // description only decide whether it shows.
  if (shown) {
    const char* text = type == kLevelUpType ? kLevelUp : kNewBadge;
    ShowRewardPopup(text, text, 0);
  }
  // Logged whether or not a popup appeared, with `shown` telling which. The id is cut to 16 bits,
  // so only 0 to 65535 are logged unchanged.
  ISCore_LogAchievementEarned((unsigned short)id, shown);
  return shown;
}

void WqEngine::ShowLevelUpPopUp() { ShowRewardPopup(kLevelUp, kLevelUp, 0); }

void WqEngine::UnlockBadge(int id) {
  if (configured(id, "UnlockBadge")) achievements().Unlock(id);
}
// The configured test comes first, so an unknown id is traced and answers false without the
// archive being asked for its state.
bool WqEngine::IsBadgeUnlocked(int id) { return configured(id, "IsBadgeUnlocked") && achievements().IsUnlocked(id); }
bool WqEngine::IsBadgeCompleted(int id) {
  return configured(id, "IsBadgeCompleted") && achievements().IsCompleted(id);
}
// Refuses an unknown or already completed id without a trace. It only changes the archive's state:
// no popup is shown and nothing is logged here.
bool WqEngine::CompleteBadge(int id) {
  if (!achievements().IsConfigured(id) || achievements().IsCompleted(id)) return false;
  return achievements().Complete(id);
}
int WqEngine::GetAchivementCompleteCount(int id) { return achievements().CompleteCount(id); }

// A stored 0 and a failed lookup give the same answer; only the trace tells them apart. The real
// and bool versions work alike with 0.0 and false.
int WqEngine::GetBadgeContentIntValue(int id, const char* k) {
  int v = 0;
  if (achievements().GetInt(id, key(k), v)) return v;
  GE_TRACE(kTraceFile, "GetBadgeContentIntValue Failed!");
  return 0;
}
double WqEngine::GetBadgeContentRealValue(int id, const char* k) {
  double v = 0.0;
  if (achievements().GetReal(id, key(k), v)) return v;
  GE_TRACE(kTraceFile, "GetBadgeContentRealValue Failed!");
  return 0.0;
}
bool WqEngine::GetBadgeContentBoolValue(int id, const char* k) {
  bool v = false;
  if (achievements().GetBool(id, key(k), v)) return v;
  GE_TRACE(kTraceFile, "GetBadgeContentBoolValue Failed!");
  return false;
}
// The archive's own pointer is passed on without a copy, so the caller must not free it. A lookup
// that succeeds but yields null also ends in the empty string.
const char* WqEngine::GetBadgeContentStringValue(int id, const char* k) {
  const char* v = nullptr;
  if (achievements().GetString(id, key(k), v) && v) return v;
  GE_TRACE(kTraceFile, "GetBadgeContentStringValue Failed!");
  return "";
}
bool WqEngine::SetBadgeContentIntValue(int id, const char* k, int value) {
  return achievements().SetInt(id, key(k), value);
}
bool WqEngine::SetBadgeContentRealValue(int id, const char* k, double value) {
  return achievements().SetReal(id, key(k), value);
}
bool WqEngine::SetBadgeContentBoolValue(int id, const char* k, bool value) {
  return achievements().SetBool(id, key(k), value);
}
// A null value is stored as empty text. Like the other setters, it returns the archive's answer
// and traces nothing.
bool WqEngine::SetBadgeContentStringValue(int id, const char* k, const char* value) {
  return achievements().SetString(id, key(k), value ? value : "");
}

bool WqEngine::isTutorialChecked(int index) { return achievements().IsTutorialChecked(index); }
void WqEngine::setTutorialChecked(int index) { achievements().SetTutorialChecked(index); }

}  // namespace Vireo
