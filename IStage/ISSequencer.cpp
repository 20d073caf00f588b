/*
 * Runs one sound cue per instance as a linked list of node instances from a shared pool, starting
 * each sound through GESound and stepping on when it ends. Play builds the list, joins the update
 * lists and starts the first node at once. Afterwards Update, called from the tick, moves through
 * waits and signals, while Notify moves past a finished sound. Delegates may stop the cue from
 * inside a callback, so Update, TryToPlayNodeInDevice and Notify compare m_generation with a saved
 * value before they go on.
 */
#include "IStage/ISSequencer.h"

#include "GEBase/Assert.h"
#include "GEBase/MemoryPool.h"
#include "GEBase/Trace.h"
#include "GESound/GESound.h"
#include "IStage/ISBookServices.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <new>

namespace IStage {

namespace {
const char* const kSource = "IStage/ISSequencer";
}

template <class T>
std::vector<typename tISUpdater<T>::ISUpdateItem> tISUpdater<T>::ISUpdateItem::s_vUpdateItems;
template <class T>
std::vector<T*> tISUpdater<T>::ISUpdateItem::s_vTmpUpdateItems;

namespace {
// Both lists are ordered by address, highest first.
template <class T>
struct HigherFirst {
  bool operator()(const T* a, const T* b) const { return std::greater<const T*>()(a, b); }
};
}  // namespace

template <class T>
bool tISUpdater<T>::IsActive(const T* t) {
  auto& items = ISUpdateItem::s_vUpdateItems;
  auto it = std::lower_bound(items.begin(), items.end(), t, [](const ISUpdateItem& i, const T* v) {
    return HigherFirst<T>()(i.item, v);
  });
  return it != items.end() && it->item == t && !it->removed;
}

template <class T>
bool tISUpdater<T>::IsPending(const T* t) {
  const auto& pending = ISUpdateItem::s_vTmpUpdateItems;
  auto it = std::lower_bound(pending.begin(), pending.end(), t, HigherFirst<T>());
  return it != pending.end() && *it == t;
}

template <class T>
void tISUpdater<T>::AddPending(T* t) {
  if (IsPending(t)) return;
  auto& pending = ISUpdateItem::s_vTmpUpdateItems;
  pending.insert(std::lower_bound(pending.begin(), pending.end(), t, HigherFirst<T>()), t);
}

template <class T>
void tISUpdater<T>::Forget(T* t) {
  // The pending list is not walked while callbacks run, so the entry can be erased at once. The
  // active list may be in the middle of Run's loop, where erasing would shift the indexes, so its
  // entry is only flagged.
  auto& pending = ISUpdateItem::s_vTmpUpdateItems;
  auto it = std::lower_bound(pending.begin(), pending.end(), t, HigherFirst<T>());
  if (it != pending.end() && *it == t) pending.erase(it);
  for (ISUpdateItem& i : ISUpdateItem::s_vUpdateItems)
    if (i.item == t) i.removed = true;
}

template <class T>
void tISUpdater<T>::Run(int ms) {
  // Pending items join before the loop, so a cue started by a callback during this tick gets its
  // first tick in the next one. Flagged entries may point to deleted objects and are dropped
  // without being dereferenced.
  auto& items = ISUpdateItem::s_vUpdateItems;
  auto& pending = ISUpdateItem::s_vTmpUpdateItems;
  if (!pending.empty()) {
    for (T* t : pending) items.push_back({t, false});
    std::sort(items.begin(), items.end(),
              [](const ISUpdateItem& a, const ISUpdateItem& b) { return HigherFirst<T>()(a.item, b.item); });
    pending.clear();
  }
  // Indexes, not iterators: callbacks may flag items (never add them).
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].removed) continue;
    int elapsed = ms;
    if (items[i].item->Update(elapsed) == 0) items[i].removed = true;
  }
  items.erase(std::remove_if(items.begin(), items.end(), [](const ISUpdateItem& i) { return i.removed; }),
              items.end());
}

// The member definitions live in this source file, so this explicit instantiation is what lets
// other sources link against Run, IsActive and IsPending.
template struct tISUpdater<ISSequencer>;
using Updater = tISUpdater<ISSequencer>;

ISSequencer* GSequencer[ISSequencer::kInstanceCount] = {};

FXMemoryPool_Simple& ISSequencer::CuePool() {
  // Made on first use, which the sequencer's static set-up forces at start.
  static FXMemoryPool_Simple pool(sizeof(SeqNodeInstance), kPoolUnits);
  return pool;
}

HSEQ_INSTID ISSequencer::InstIdGen() {
  static HSEQ_INSTID _id = 1;
  return _id++;
}

int ISSequencer::CheckSoundType(const char* fileName) {
  const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
  if (!dot) return eST_Normal;
  std::string ext(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  if (ext == ".OGG") return eST_Speech;
  return eST_Normal;  // ".WAV" and everything else
}

void ISSequencer::SoundCueInstance::Reset() {
  // The cue is ended before anyone hears of it, so that a stop-event delegate
  // which stops cues (this one included) finds nothing left to end here.
  SeqNodeInstance* nodes = first;
  name = sequenceName = nullptr;
  first = current = nullptr;
  // With no nodes left the delegate is not called, so resetting an ended cue again is silent.
  // seqId is kept for later state reports.
  if (!nodes) return;
  if (stopEvent) {
    StopEventDelegate delegate = stopEvent;  // it may rebind every instance's delegate
    delegate(seqId);
  }
  FXMemoryPool_Simple& pool = CuePool();
  for (SeqNodeInstance* n = nodes; n;) {
    SeqNodeInstance* next = n->next;
    n->~SeqNodeInstance();
    pool.Free(n);
    n = next;
  }
}

ISSequencer::~ISSequencer() {
  Updater::Forget(this);
  ++m_generation;
  m_cue.Reset();
}

void ISSequencer::Shutdown() {
  if (m_soundHandle != -1) {
    int handle = m_soundHandle;
    m_soundHandle = -1;
    GESound::sndStopSound(handle, true);
  }
  Updater::Forget(this);
  ++m_generation;
  m_cue.Reset();
}

// Returns the new id, or 0 when the cue is unknown, has no nodes, gets no pool unit or has stopped
// again during its start. The instance must be idle, as ISSnd_PlaySequence ensures: the node list
// is overwritten without freeing an old one.
HSEQ_INSTID ISSequencer::Play(const char* szName, bool notify, int type, int nPackageId, HSEQID seqId,
                              std::uint32_t flags, void* userData, const ISSndSeqCallback* delegates) {
  GE_ASSERT_MSG(nPackageId >= 0 && nPackageId < kPackageCount, "nPackageId >= 0 && nPackageId < 6", kSource, 130);
  const SoundCue* cue = FindCue(nPackageId, szName);
  if (!cue) return 0;
  if (cue->nodes.empty()) {
    GE_TRACE(kSource, "Empty SoundCue %s.\n", cue->name.c_str());
    return 0;
  }
  // These point into the loaded package, as do the node pointers below, so the cue must be stopped
  // before its package is unloaded.
  m_cue.name = cue->name.c_str();
  m_cue.sequenceName = cue->sequenceName.c_str();
  FXMemoryPool_Simple& pool = CuePool();
  SeqNodeInstance* last = nullptr;
  for (const SeqNode& node : cue->nodes) {
    void* unit = pool.Malloc();
    // When the pool runs dry the cue keeps the nodes it already has and plays shortened; only a
    // cue with no node at all fails.
    if (!unit) {
      GE_TRACE(kSource, "Not enough memory pool unit here.\n");
      break;
    }
    SeqNodeInstance* inst = new (unit) SeqNodeInstance{&node, 0, nullptr, &m_cue};
    if (last) last->next = inst;
    else m_cue.first = m_cue.current = inst;
    last = inst;
  }
  m_cue.seqId = seqId;
  if (!m_cue.first) {
    m_cue.Reset();
    GE_TRACE(kSource, "Empty SoundCueInstance here. Not enough memory pool unit?\n");
    return 0;
  }
  m_flags |= flags;
  m_requestedType = m_playType = type;
  m_nPackage = nPackageId;
  m_notify = notify;
  m_userData = userData;
  m_stateDelegate = delegates ? delegates->stateChanged : nullptr;
  m_eventDelegate = delegates ? delegates->event : nullptr;
  // Listed before the start is announced: from then on the instance is busy,
  // and a cue started by a callback goes to another one.
  Updater::AddPending(this);
  ChangeState(eSS_Playing, false);
  // The first node starts within this call with no time passed, so a leading wait stays at 0 ms.
  // The id is given only afterwards: callbacks run during the start cannot find the cue by id.
  int zero = 0;
  if (Update(zero) == 0) return 0;
  // An exclusive cue refused beside playing speech has stopped already.
  if (m_state == eSS_Stopped) return 0;
  m_instId = InstIdGen();
  return m_instId;
}

void ISSequencer::Advance() {
  if (m_cue.current) m_cue.current = m_cue.current->next;
}

// Returns 0 only when no node is left, which makes Run drop the instance. Reset comes before the
// state change, so the stopped report finds the instance cleaned up, with seqId still in place.
int ISSequencer::Update(int& ms) {
  if (!m_cue.current) {
    Reset();
    ChangeState(eSS_Stopped, false);
    return 0;
  }
  if (m_state == eSS_Paused) return 1;
  const unsigned generation = m_generation;
  while (m_cue.current && generation == m_generation) {
    SeqNodeInstance* cur = m_cue.current;
    const SeqNode& node = *cur->node;
    switch (node.kind) {
      case eNK_Audio:
        // progress marks the sound as started. The node then stays current until Notify hears its
        // end, and the next node starts in a later Update.
        if (!cur->progress) TryToPlayNodeInDevice(cur);
        return 1;
      case eNK_Wait:
        // Negative time counts as none, since progress is unsigned. A wait of 250 ms with ticks of
        // 100 passes on the third, at 300.
        cur->progress += (std::uint32_t)std::max(ms, 0);
        if ((long long)cur->progress < (long long)node.value) return 1;
        Advance();
        break;
      case eNK_SisiSound:
        if (cur->progress) return 1;
        TryToPlayNodeInDevice(cur);
        // If a callback ended the cue during the start, cur may be back in the pool and no
        // highlight is announced. node refers to the package's data, not to the pool.
        if (generation == m_generation)
          SendSequenceEvent(m_userData, 8, 0, node.highlight.c_str(), node.subId.c_str());
        return 1;
      case eNK_Signal: {
        // Advancing comes first because the delegate may stop the cue and free its nodes; a step
        // made afterwards could act on another cue.
        Advance();
        SendSequenceEvent(m_userData, 8, (std::uint32_t)node.value, nullptr, nullptr);
        // Signals of package 4 also go to the book unless music or ambient was asked for: signal 3
        // is sent as "SeqSignal3".
        if (m_nPackage == 4 && m_requestedType != eST_Music && m_requestedType != eST_Ambient) {
          char name[32];
          std::snprintf(name, sizeof name, "SeqSignal%d", node.value);
          if (ISBookServices* book = ISGetBookServices()) book->SendSpreadEvent(name, 4);
        }
        break;
      }
      default:  // empty nodes, and kinds only a damaged binary file can hold
        Advance();
        break;
    }
  }
  return 1;
}

void ISSequencer::TryToPlayNodeInDevice(SeqNodeInstance*& current) {
  const SeqNode& node = *current->node;
  int soundType = (m_requestedType >= 0 && m_requestedType <= 3) ? m_requestedType : CheckSoundType(node.file.c_str());
  m_playType = soundType;
  GESound::PlayParams params;
  params.playType = (m_flags & kFlagLoop) ? GESound::kPlayLoop : GESound::kPlayOnce;
  params.volume = GESound::sndConvertToLocalVolumeRange(node.value);
  params.priority = 128;
  params.pan = 0;
  params.loopCount = 0;
  params.soundType = soundType;
  params.is3D = params.replayByName = params.syncHardware = false;
  if (soundType == eST_Speech && (m_flags & kFlagExclusive) && GESound::sndIsPlayingSpeech()) {
    // Refused beside the speech; a cue asked without notification stays so.
    Stop(m_notify);
    return;
  }
  GE_ASSERT_MSG(m_nPackage >= 0 && m_nPackage < kPackageCount, "m_nPackage >= 0 && m_nPackage < 6", kSource, 230);
  const MapNameToCue* map = s_NameToSoundCue[m_nPackage];
  std::string path = (map ? map->audioFolder : std::string()) + node.file;
  const bool exclusive = (m_flags & kFlagExclusive) != 0;
  // An exclusive sound stops speech and normal sounds, is started unmuted and then turns muting
  // on; Reset turns it off again.
  if (exclusive) {
    GESound::sndStopSpeech(true);
    GESound::sndStopNormalSounds();
    GESound::sndMute(false);
  }
  const unsigned generation = m_generation;
  // Started notices can arrive inside this call, before m_soundHandle is known, so Notify does not
  // compare handles for them.
  int handle = GESound::sndPlayByFileName(path.c_str(), &params, this, 0, 0, 0, 0, -1, nullptr);
  if (generation != m_generation) {
    // A callback of the start ended this cue: its sound must not outlive it.
    if (handle != -1) GESound::sndStopSound(handle, false);
    return;
  }
  m_soundHandle = handle;
  if (exclusive) GESound::sndMute(true);
  current->progress = 1;
  if (handle == -1) {
    GE_TRACE(kSource, "Play sound failed %s.\n", node.file.c_str());
    GESound::sndDump();
    Advance();
  }
}

bool ISSequencer::Notify(const GESound::GESoundFXInstance* instance, GESound::eSFXCallbackMsgType msg,
                         GESound::GESoundFXNotifyInfo* info) {
  // Late news of a sound this instance no longer plays is not about the cue.
  if (msg != GESound::kSFXStarted && instance && m_soundHandle != -1 && instance->id != m_soundHandle) return true;
  switch (msg) {
    case GESound::kSFXStarted: {
      const SeqNode* node = m_cue.current ? m_cue.current->node : nullptr;
      if (node && node->kind == eNK_SisiSound)
        SendSequenceEvent(m_userData, 0, 0, node->highlight.c_str(), node->subId.c_str());
      else
        SendSequenceEvent(m_userData, 0, 0, nullptr, nullptr);
      break;
    }
    case GESound::kSFXEnded:
      if (m_state != eSS_Playing || m_soundHandle == -1) break;
      m_soundHandle = -1;
      {
        const unsigned generation = m_generation;
        SendSequenceEvent(m_userData, 1, 0, nullptr, nullptr);
        if (generation != m_generation) break;
      }
      // A sound stopped by someone else ends the whole cue: with the nodes gone, the next Update
      // finishes it. A natural end only moves on to the next node.
      if (info && info->byRequest) {
        ++m_generation;
        m_cue.Reset();
      } else {
        Advance();
      }
      break;
    case GESound::kSFXPaused:
      // Pause has already changed the state when its own call causes this notice, so the event is
      // not sent twice.
      if (m_state != eSS_Playing) break;
      ChangeState(eSS_Paused, false);
      SendSequenceEvent(m_userData, 2, 0, nullptr, nullptr);
      break;
    case GESound::kSFXResumed:
      if (m_state != eSS_Paused) break;
      ChangeState(eSS_Playing, false);
      SendSequenceEvent(m_userData, 3, 0, nullptr, nullptr);
      break;
    default:
      break;
  }
  return true;
}

// The notify setting applies to the reports of this very stop, so false keeps both delegates
// quiet; a bound stop event fires regardless. The state changes first, so a delegate that calls
// Stop again gets 0. The instance stays in the update lists until the next tick drops it.
int ISSequencer::Stop(bool notify) {
  m_notify = notify;
  if (m_state == eSS_Stopped) return 0;
  ChangeState(eSS_Stopped, true);
  if (m_soundHandle != -1) {
    int handle = m_soundHandle;
    m_soundHandle = -1;  // the engine's end notice then finds nothing to end
    GESound::sndStopSound(handle, true);
  }
  SendSequenceEvent(m_userData, 1, 0, nullptr, nullptr);
  Reset();
  return 1;
}

int ISSequencer::Pause(bool notify) {
  m_notify = notify;
  if (m_state != eSS_Playing) return 0;
  ChangeState(eSS_Paused, false);
  GESound::sndPause(m_soundHandle, true, true);
  SendSequenceEvent(m_userData, 2, 0, nullptr, nullptr);
  return 1;
}

int ISSequencer::Resume(bool notify) {
  m_notify = notify;
  if (m_state != eSS_Paused) return 0;
  ChangeState(eSS_Playing, false);
  GESound::sndPause(m_soundHandle, false, true);
  SendSequenceEvent(m_userData, 3, 0, nullptr, nullptr);
  return 1;
}

// Clears the id, so old ids no longer find this instance, and makes it managed again for the next
// cue. Delegates, notify and seqId stay for reports that may follow. The mute is lifted before the
// flag that records it is cleared.
void ISSequencer::Reset() {
  ++m_generation;
  m_cue.Reset();
  m_soundHandle = -1;
  m_managed = true;
  m_instId = 0;
  if (m_flags & kFlagExclusive) GESound::sndMute(false);
  m_flags = 0;
}

void ISSequencer::ChangeState(int newState, bool stoppedByCall) {
  if (m_state == newState) return;
  int old = m_state;
  m_state = newState;
  if (m_notify && m_stateDelegate) {
    // A copy: the delegate may clear or replace this instance's delegates.
    auto delegate = m_stateDelegate;
    delegate(ISSequencerStateChanged{m_cue.seqId, old, newState, stoppedByCall});
  }
}

// Codes sent here are 0 started, 1 ended, 2 paused and 3 resumed. Code 8 carries either a signal
// number with null texts, or highlight texts with value 0.
void ISSequencer::SendSequenceEvent(void*, std::uint32_t code, std::uint32_t value, const char* highlight,
                                    const char* subId) {
  if (m_notify && m_eventDelegate) {
    auto delegate = m_eventDelegate;
    delegate(ISSequencerEvent{code, value, highlight, subId});
  }
}

}  // namespace IStage
