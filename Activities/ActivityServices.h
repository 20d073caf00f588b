#pragma once
// What the activities reach outside their own folder, each through a small
// interface that whoever owns the real thing registers:
//  - IActivityHost: the page that hosts the activity, the HUD's UI page and
//    the book engine (the spread page, UI and engine register it when they
//    start an activity; tests register a double). With nothing registered an
//    activity still runs: it finds no HUD buttons and its events go nowhere.
//  - IActivityCues: the cue sequencer. By default the stage services' own
//    entry points (ISSnd_...); tests put in a sequencer whose cue ends they
//    control.
// Badges, the answer log and the curriculum's UI events go through the
// curricula's own services (DataBase/Curriculum/CurriculaServices.h).
#include "GEBase/Trace.h"
#include "IStage/ISSequencer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CurriculaBase;

// A HUD element an activity shows and hides ("Restart", "Exit").
class IActivityControl {
public:
  virtual ~IActivityControl() = default;
  virtual void SetVisible(bool visible) = 0;
};

class IActivityHost {
public:
  virtual ~IActivityHost() = default;
  // The element of that name on the UI page shown now; null when there is no
  // page or no such element.
  virtual IActivityControl* GetUIButton(const std::string& name) = 0;
  // "OnEvent" (name, value) on the script of the current spread page.
  virtual void SendSpreadEvent(const char* name, int value) = 0;
  // "OnEvent" (name, value) on the script of the current UI page.
  virtual void SendUIPageEvent(const char* name, int value) = 0;
  // The book's name, which names its configuration block.
  virtual std::string GetBookName() const = 0;
  // The book's own music and ambience.
  virtual void PauseMusic() {}
  virtual void ResumeMusic() {}
  virtual void PauseAmbient() {}
  virtual void ResumeAmbient() {}
  // The UI manager's input flag: whether the HUD page is handed input.
  virtual void SetUIInput(bool on) {}
  // The reason the next activity-exit record of the usage log carries.
  virtual void SetActivityExitReason(int reason) {}
};

class IActivityCues {
public:
  virtual ~IActivityCues() = default;
  // 0 and the new instance id (from 1) in *out when the cue started; a
  // negative result and 0 in *out when it did not. The state-changed
  // delegate may be called before this returns.
  virtual int Play(const ISSndSeqPlayParam& param, const ISSndSeqNotifyDelegates* delegates,
                   HSEQ_INSTID* out) = 0;
  // A HUD cue of package 1, without callbacks.
  virtual int PlayUI(const char* name, HSEQID tag, std::uint32_t flags) = 0;
  virtual void StopByInstId(HSEQ_INSTID id, bool notify) = 0;
  // Every managed cue, without callbacks.
  virtual void StopAllManaged() = 0;
  // Whether that cue plays, a loop too: the music still on, a cue kept to be
  // stopped, the progress of Trace a Letter's list and single cues.
  virtual bool IsPlayingByInstId(HSEQ_INSTID id) = 0;
  // The wait rule (ISSnd_HoldsAWait): whether that cue, or a cue of that
  // caller tag, plays and ends by itself. A cue started to loop never ends,
  // so nothing waits for it. By tag, and stopping those of a package (without
  // callbacks): the stage services' entry points unless overridden.
  virtual bool HoldsAWaitByInstId(HSEQ_INSTID id) = 0;
  virtual bool HoldsAWaitByTag(HSEQID tag);
  virtual void StopByTag(HSEQID tag, int package);
};

namespace ActivityServices {
// The registered host (not owned), null when none.
void SetHost(IActivityHost* host);
IActivityHost* Host();
// The registered sequencer (not owned); null puts the stage services back.
void SetCues(IActivityCues* cues);
IActivityCues& Cues();

// Forwarders that stand in for a missing host.
IActivityControl* GetUIButton(const std::string& name);
void ShowControl(IActivityControl* control, bool visible);
void SendSpreadEvent(const char* name, int value);
void SendUIPageEvent(const char* name, int value);
std::string BookName();
}  // namespace ActivityServices

// Diagnostics of the activities: always written (every trace category),
// through the registered error function when there is one.
#define ACTIVITY_TRACE(file, ...)                              \
  do {                                                         \
    TraceCategoryGuard activityTraceGuard_(0xFFFFFFFFu);       \
    trace((file), __LINE__, false, true, false, __VA_ARGS__);  \
  } while (0)

// The start guard the activities share. True when the activity has a run to
// play: a curriculum whose run begins (else `noRun` is traced) and, when
// `bindControls` is given, a scene that holds the activity's nodes (it traces
// what lacks; the run just begun is then ended again). On false the caller
// leaves the activity finished at once, so the page goes on.
namespace ActivityRun {
bool Begin(CurriculaBase* curricula, const char* source, const char* noRun,
           const std::function<bool()>& bindControls = nullptr);
}  // namespace ActivityRun

// Cue calls the activities share. Every activity cue goes to package 4 with
// notification on; the caller tag names the state that asked for it.
namespace ActivityCues {
constexpr int kPackage = 4;
// The cues one activity started, so that whatever of them still plays can be
// stopped when the activity is pushed down or destroyed.
class OwnedCues {
public:
  void Add(std::uint32_t id);
  // Stops every one still playing, without callbacks.
  void StopAll();

private:
  std::vector<std::uint32_t> mIds;
};

constexpr std::uint32_t kManaged = 4;
constexpr std::uint32_t kLoopManaged = 6;
// Plays `name` on package 4 with notification on. Returns the sequencer's
// result; `instId` gets the new id, or -1 when the cue did not start or
// already ended inside the call (unless that end's callback started the next
// cue into the same id, which is kept).
// A cue that starts is added to `owned` when one is given.
int Play(const char* name, unsigned tag, int type, std::uint32_t flags, const ISSndSeqNotifyDelegates& notify,
         std::uint32_t& instId, OwnedCues* owned = nullptr);
// Plays `name` on package 4 without notification or delegates; the new
// instance id (0 when it did not start) goes to `out` when given.
int PlayQuiet(const char* name, unsigned tag, int type, std::uint32_t flags, HSEQ_INSTID* out = nullptr);
// Managed, and looped as well for music (type 1).
inline std::uint32_t FlagsFor(int type) { return type == 1 ? kLoopManaged : kManaged; }
// Stops that cue without callbacks when it is not -1, then sets it to -1.
void Stop(std::uint32_t& instId);
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
}  // namespace ActivityCues
