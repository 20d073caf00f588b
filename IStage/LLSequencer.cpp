/*
 * Plays cues in a chain by handing the sequencer callbacks that lead back into this object. A list
 * moves on when its current cue reports state 0, and a looping single cue restarts itself the same
 * way. List and single cue keep separate instance ids, but share m_lastResult.
 */
#include "IStage/LLSequencer.h"

#include "GEBase/Trace.h"
#include "IStage/ISSndApi.h"

namespace {
const char* const kSource = "IStage/LLSequencer";
}

// Stopped without notification, since the chained callbacks hold this object's pointer.
LLSequencer::~LLSequencer() { StopAll(false); }

int LLSequencer::start(const std::string& name, HSEQID seqId, int package, const Callback& onState,
                       HSEQ_INSTID& id) {
  ISSndSeqPlayParam param{name.c_str(), seqId, -1, package, 0, nullptr, true};
  ISSndSeqCallback delegates;
  delegates.stateChanged = onState;
  return m_player ? m_player->Play(param, &delegates, &id) : ISSnd_PlaySequenceEx(param, &delegates, &id);
}

int LLSequencer::PlayList(const std::vector<std::string>& names, int package, const Callback& callback) {
  if (isPlayingList()) StopPlayList(false);
  m_list.assign(names.begin(), names.end());
  m_listCallback = callback;
  m_listPackage = package;
  // A made-up state change starts the chain, its number equal to the list size so that it passes
  // PlayNext's check.
  PlayNext(ISSequencerStateChanged{(HSEQID)m_list.size(), 0, 0, false});
  return m_lastResult;
}

void LLSequencer::PlayNext(const ISSequencerStateChanged& change) {
  // A cue's number is the count of names left after it. With three names the first cue plays as 2,
  // and its end matches the two still queued; a report with another number is ignored.
  if (change.newState != 0 || change.seqId != m_list.size() || m_list.empty()) return;
  // Copied, because pop_front destroys the element.
  std::string name = m_list.front();
  m_list.pop_front();
  // Only the last cue carries the caller's callback; earlier ones continue the list.
  Callback onState = m_list.empty() ? m_listCallback : Callback([this](const ISSequencerStateChanged& c) { PlayNext(c); });
  m_lastResult = 0;
  m_lastResult = start(name, (HSEQID)m_list.size(), m_listPackage, onState, m_listInstId);
  if (m_lastResult < 0) GE_TRACE(kSource, "ListSequencer: play failed!! %s\n", name.c_str());
}

int LLSequencer::PlaySingle(const std::string& name, int package, const Callback& callback, bool loop) {
  // A refused request changes nothing, not even the cue already playing.
  if (loop && callback) {
    TraceCategoryGuard guard(1);
    trace(kSource, __LINE__, false, false, false, "A loop sequence can't have callback\n");
    return kISSndFail;
  }
  // One single cue at a time: a running one (of any name) is stopped silently,
  // so it neither keeps sounding untracked nor restarts if it was looping.
  if (isPlayingSingle()) StopPlaySingle(false);
  m_singleName = name;
  m_singlePackage = package;
  m_singleCallback = callback;
  m_loopSingle = loop;
  PlaySingleImpl(ISSequencerStateChanged{0, 0, 0, false});
  return m_lastResult;
}

void LLSequencer::PlaySingleImpl(const ISSequencerStateChanged& change) {
  m_lastResult = 0;
  if (change.newState != 0 || m_singleName.empty()) return;
  Callback onState = m_loopSingle ? Callback([this](const ISSequencerStateChanged& c) { PlaySingleImpl(c); })
                                  : m_singleCallback;
  // The previous cue's id is dropped first, so it is not kept if the start writes none.
  m_singleInstId = 0;
  m_lastResult = start(m_singleName, 0, m_singlePackage, onState, m_singleInstId);
  if (m_lastResult < 0) GE_TRACE(kSource, "ListSequrncer: play loop failed!\n");
}

bool LLSequencer::isPlayingList() const { return isPlaying(m_listInstId); }
bool LLSequencer::isPlayingSingle() const { return isPlaying(m_singleInstId); }
int LLSequencer::StopPlayList(bool notify) const { return stop(m_listInstId, notify); }
int LLSequencer::StopPlaySingle(bool notify) const { return stop(m_singleInstId, notify); }

// The route is chosen at each call, so change the cue player only while nothing plays, or ids go
// to a service that did not issue them.
bool LLSequencer::isPlaying(HSEQ_INSTID id) const {
  return m_player ? m_player->IsPlayingByInstId(id) : ISSnd_IsSequencePlayingByInstId(id);
}
int LLSequencer::stop(HSEQ_INSTID id, bool notify) const {
  return m_player ? m_player->StopByInstId(id, notify) : ISSnd_StopSequenceByInstId(id, notify);
}

int LLSequencer::StopAll(bool notify) const {
  if (isPlayingList()) StopPlayList(notify);
  if (isPlayingSingle()) return StopPlaySingle(notify);
  return 0;
}
