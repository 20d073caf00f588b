/*
 * Connects activities to the page host and the cue sequencer through two replaceable global
 * pointers, and holds the cue and start-up logic that activities share. Calls for the host are
 * dropped or answered with null or an empty string when none is registered, while cue calls fall
 * back to the stage sequencer. ActivityCues builds the parameters, starts cues through the current
 * sequencer and keeps the caller's instance id in step with what really plays.
 */
#include "Activities/ActivityServices.h"

#include "DataBase/Curriculum/CurriculaBase.h"
#include "IStage/ISSndApi.h"

// These two defaults go straight to the stage sequencer, so a replacement that keeps its own cues
// has to override them to answer for those cues.
bool IActivityCues::HoldsAWaitByTag(HSEQID tag) { return ISSnd_HoldsAWaitByTag(tag); }
void IActivityCues::StopByTag(HSEQID tag, int package) { ISSnd_StopSequence(false, tag, package); }

namespace {

// The stage services' sequencer.
class StageCues : public IActivityCues {
public:
  int Play(const ISSndSeqPlayParam& param, const ISSndSeqNotifyDelegates* delegates, HSEQ_INSTID* out) override {
    return ISSnd_PlaySequenceEx(param, delegates, out);
  }
  int PlayUI(const char* name, HSEQID tag, std::uint32_t flags) override {
    return ISSnd_PlaySequenceUI(name, tag, flags);
  }
  void StopByInstId(HSEQ_INSTID id, bool notify) override { ISSnd_StopSequenceByInstId(id, notify); }
  void StopAllManaged() override { ISSnd_StopAllSequencer(); }
  bool IsPlayingByInstId(HSEQ_INSTID id) override { return ISSnd_IsSequencePlayingByInstId(id); }
  bool HoldsAWaitByInstId(HSEQ_INSTID id) override { return ISSnd_HoldsAWaitByInstId(id); }
};

StageCues gStageCues;
// Neither pointer is owned: whoever registers an object must keep it alive until it is replaced or
// set to null.
IActivityHost* gHost = nullptr;
IActivityCues* gCues = nullptr;

}  // namespace

namespace ActivityServices {

void SetHost(IActivityHost* host) { gHost = host; }
IActivityHost* Host() { return gHost; }
void SetCues(IActivityCues* cues) { gCues = cues; }
// The fallback object means callers get a usable reference even before SetCues is called or after
// SetCues(nullptr).
IActivityCues& Cues() { return gCues ? *gCues : gStageCues; }

IActivityControl* GetUIButton(const std::string& name) { return gHost ? gHost->GetUIButton(name) : nullptr; }
void ShowControl(IActivityControl* control, bool visible) {
  if (control) control->SetVisible(visible);
}
void SendSpreadEvent(const char* name, int value) {
  if (gHost) gHost->SendSpreadEvent(name, value);
}
void SendUIPageEvent(const char* name, int value) {
  if (gHost) gHost->SendUIPageEvent(name, value);
}
std::string BookName() { return gHost ? gHost->GetBookName() : std::string(); }

}  // namespace ActivityServices

namespace ActivityRun {

// The run is begun before the controls are bound, so a failed binding has a run to close; a failed
// begin has none and only traces.
bool Begin(CurriculaBase* curricula, const char* source, const char* noRun,
           const std::function<bool()>& bindControls) {
  if (!curricula || !curricula->BeginCurricula()) {
    ACTIVITY_TRACE(source, "%s", noRun);
    return false;
  }
  // An empty function counts as nothing to check, and the begun run is kept.
  if (bindControls && !bindControls()) {
    curricula->EndCurricula();
    return false;
  }
  return true;
}

}  // namespace ActivityRun

namespace ActivityCues {

namespace {
// A cue of the activities' package: `name` (none when null) under the
// caller's tag, with or without notification.
ISSndSeqPlayParam packageParam(const char* name, unsigned tag, int type, std::uint32_t flags, bool notify) {
  ISSndSeqPlayParam param{};
  param.name = name ? name : "";
  param.seqId = tag;
  param.type = type;
  param.package = kPackage;
  param.flags = flags;
  param.userData = nullptr;
  param.notify = notify;
  return param;
}
}  // namespace

// Drops ids that no longer play before adding the new one, so the list doesn't grow with each cue.
// With 3 and 5 held and 3 ended, Add(8) leaves 5 and 8. The new id is added untested.
void OwnedCues::Add(std::uint32_t id) {
  IActivityCues& cues = ActivityServices::Cues();
  std::vector<std::uint32_t> live;
  for (std::uint32_t known : mIds)
    if (cues.IsPlayingByInstId(known)) live.push_back(known);
  live.push_back(id);
  mIds.swap(live);
}

void OwnedCues::StopAll() {
  // The list is emptied before the first stop, so a second StopAll finds nothing to do.
  std::vector<std::uint32_t> ids;
  ids.swap(mIds);
  IActivityCues& cues = ActivityServices::Cues();
  for (std::uint32_t id : ids)
    if (cues.IsPlayingByInstId(id)) cues.StopByInstId(id, false);
}

int Play(const char* name, unsigned tag, int type, std::uint32_t flags, const ISSndSeqNotifyDelegates& notify,
         std::uint32_t& instId, OwnedCues* owned) {
  const ISSndSeqPlayParam param = packageParam(name, tag, type, flags, true);
  IActivityCues& cues = ActivityServices::Cues();
  HSEQ_INSTID id = 0;
  // Remembered so that a change made by a callback during the call can be seen afterwards. If the
  // slot held 7 and the callback put 9 there, 9 differs from 7 and survives; if it still holds 7,
  // it becomes kNone.
  const std::uint32_t before = instId;
  const int result = cues.Play(param, &notify, &id);
  if (owned && result >= 0 && id != 0) owned->Add(id);
  if (result >= 0 && id != 0 && cues.IsPlayingByInstId(id)) {
    instId = id;
  } else if (instId == before) {
    // Not started, or ended inside the call (its end is already reported):
    // keeping its id would aim a later stop at nothing. When the end's
    // callback started the next cue into the same slot, that one is kept.
    instId = kNone;
  }
  return result;
}

int PlayQuiet(const char* name, unsigned tag, int type, std::uint32_t flags, HSEQ_INSTID* out) {
  const ISSndSeqPlayParam param = packageParam(name, tag, type, flags, false);
  HSEQ_INSTID id = 0;
  const int result = ActivityServices::Cues().Play(param, nullptr, &id);
  // A failed start reports 0 here, whereas Play marks an empty slot with kNone.
  if (out) *out = result >= 0 ? id : 0;
  return result;
}

void Stop(std::uint32_t& instId) {
  if (instId == kNone) return;
  const std::uint32_t id = instId;
  // The slot is cleared before the sequencer is called, so it is already empty while the stop
  // runs.
  instId = kNone;
  ActivityServices::Cues().StopByInstId(id, false);
}

}  // namespace ActivityCues
