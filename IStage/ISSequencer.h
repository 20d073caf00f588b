#pragma once
// The cue sequencer: plays one named sound cue (sound files, waits, spoken
// words with highlight data, signals) node by node through the sound engine,
// and reports its state changes and events to the caller. Ten instances serve
// the whole title; the ISSnd_ entry points (ISSndApi.h) pick a free one.
//
// Cues come in six packages, each read from one cue file: a binary ".cub"
// beside the XML file is tried first, else one of three XML dialects.
#include "GESound/GESoundTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TiXmlElement;
class FXMemoryPool_Simple;

using HSEQID = std::uint32_t;       // the caller's tag of a cue request
using HSEQ_INSTID = std::uint32_t;  // id of a started cue, from 1; 0 for none

struct ISSequencerStateChanged {
  HSEQID seqId;
  int oldState;
  int newState;
  bool stoppedByCall;  // true only when the change comes from Stop
};

struct ISSequencerEvent {
  std::uint32_t code;
  std::uint32_t value;
  const char* highlight;  // point into the cue's nodes; valid while the package is loaded
  const char* subId;
};

struct ISSndSeqNotifyDelegates {
  std::function<void(const ISSequencerStateChanged&)> stateChanged;
  std::function<void(const ISSequencerEvent&)> event;
};
using ISSndSeqCallback = ISSndSeqNotifyDelegates;

struct ISSndSeqPlayParam {
  const char* name;
  HSEQID seqId;
  int type;     // -1 .. 3
  int package;  // 0 .. 5
  std::uint32_t flags;
  void* userData;
  bool notify;
};

namespace IStage {

// Marker of objects ticked with an argument of type Arg.
template <class T, class Arg>
struct ISUpdateAble {};

// The lists of objects ticked once per frame: the active list and the pending
// list of objects started since the last tick, both ordered by address,
// highest first.
template <class T>
struct tISUpdater {
  struct ISUpdateItem {
    T* item;
    bool removed;
    static std::vector<ISUpdateItem> s_vUpdateItems;
    static std::vector<T*> s_vTmpUpdateItems;
  };
  static bool IsActive(const T* t);
  static bool IsPending(const T* t);
  static void AddPending(T* t);
  static void Forget(T* t);  // out of the pending list, flagged removed in the active one
  static void Run(int ms);   // T::Update(int&) == 0 removes the item
};

class ISSequencer : public GESound::GESoundFXListener, public ISUpdateAble<ISSequencer, int> {
public:
  enum eSeqType { eST_UnDefine = -1, eST_Normal = 0, eST_Music = 1, eST_Speech = 2, eST_Ambient = 3 };
  enum ESeqState { eSS_Stopped = 0, eSS_Playing = 1, eSS_Paused = 2 };
  enum : std::uint32_t { kFlagExclusive = 1, kFlagLoop = 2, kFlagManaged = 4 };
  enum ENodeKind { eNK_Empty = 0, eNK_Audio = 1, eNK_Wait = 2, eNK_SisiSound = 3, eNK_Signal = 4 };
  static constexpr int kPackageCount = 6;
  static constexpr int kInstanceCount = 10;
  static constexpr unsigned kPoolUnits = 160;
  static constexpr int kMaxWaitMs = 10000;
  static constexpr std::uint32_t kCueFileVersion = 3;

  struct SeqNode {
    int kind = eNK_Empty;
    int value = 0;  // volume percent, wait ms or signal number
    std::string file, highlight, subId;
  };

  struct SoundCue {
    std::string name;
    std::string sequenceName;
    int SequenceId = 0;
    std::vector<SeqNode> nodes;
  };

  struct MapNameToCue {
    int version = 0;
    int packageId = -1;
    std::string cueFilePath;
    std::string audioFolder;
    // Keyed by a view of the cue's own name, so that each name is held once.
    std::map<std::string_view, std::unique_ptr<SoundCue>, std::less<>> cuesByName;
    std::map<int, std::string> namesById;

    // Reads the cues of the ".cub" beside cuePath; false when it is missing,
    // damaged, of another version or holds a name or an id twice. The
    // package, folder and path it stores are not taken: the caller's are.
    bool LoadFromBin(const std::string& cuePath);
    // Reads a ".cub" already in memory (what LoadFromBin does after reading
    // the file); source names it in the traces.
    bool LoadFromBinBytes(const unsigned char* data, std::size_t size, const std::string& source = "(memory)");
    const SoundCue* Find(const char* name) const;
    // False (the cue discarded) when the name is taken.
    bool Add(std::unique_ptr<SoundCue> cue);
  };

  using StopEventDelegate = std::function<long(HSEQID)>;

  struct SoundCueInstance;
  struct SeqNodeInstance {
    const SeqNode* node;
    std::uint32_t progress;  // started flag, or milliseconds waited
    SeqNodeInstance* next;
    SoundCueInstance* owner;
  };

  struct SoundCueInstance {
    const char* name = nullptr;
    const char* sequenceName = nullptr;
    SeqNodeInstance* first = nullptr;
    SeqNodeInstance* current = nullptr;
    HSEQID seqId = 0;
    StopEventDelegate stopEvent;
    // Ends the cue: stop-event delegate, node instances back to the pool.
    void Reset();
  };

  ISSequencer() = default;
  ~ISSequencer() override;
  ISSequencer(const ISSequencer&) = delete;
  ISSequencer& operator=(const ISSequencer&) = delete;

  HSEQ_INSTID Play(const char* szName, bool notify, int type, int nPackageId, HSEQID seqId, std::uint32_t flags,
                   void* userData, const ISSndSeqCallback* delegates);
  int Update(int& ms);
  int Stop(bool notify);
  int Pause(bool notify);
  int Resume(bool notify);
  bool Notify(const GESound::GESoundFXInstance* instance, GESound::eSFXCallbackMsgType msg,
              GESound::GESoundFXNotifyInfo* info) override;

  int GetState() const { return m_state; }
  int GetPlayType() const { return m_playType; }
  int GetPackage() const { return m_nPackage; }
  HSEQ_INSTID GetInstId() const { return m_instId; }
  HSEQID GetSeqId() const { return m_cue.seqId; }
  bool IsManaged() const { return m_managed; }
  // Started to loop: its sound never ends by itself.
  bool IsLooping() const { return (m_flags & kFlagLoop) != 0; }
  void SetManaged(bool managed) { m_managed = managed; }
  void ClearCallbacks() { m_stateDelegate = nullptr; m_eventDelegate = nullptr; }
  void SetStopEvent(const StopEventDelegate& d) { m_cue.stopEvent = d; }
  const StopEventDelegate& GetStopEvent() const { return m_cue.stopEvent; }
  // Destruction's part beyond the destructor's default: stops the sound and
  // leaves the update lists.
  void Shutdown();

  static int CheckSoundType(const char* fileName);
  static HSEQ_INSTID InstIdGen();
  static FXMemoryPool_Simple& CuePool();

  // Packages.
  static MapNameToCue* s_NameToSoundCue[kPackageCount];
  static int Load(const std::string& audioFolder, const std::string& cuePath, int package, MapNameToCue& map);
  static void Load1(const TiXmlElement* root, const std::string& cuePath, int package, MapNameToCue& map);
  static void Load2(const TiXmlElement* root, const std::string& cuePath, int package, MapNameToCue& map);
  static void LoadSisiData(const TiXmlElement* root, const std::string& cuePath, int package, MapNameToCue& map);
  static void Unload(MapNameToCue& map);
  static const SoundCue* FindCue(int package, const char* name);

  static void RegisterToLua();

private:
  void Reset();
  void ChangeState(int newState, bool stoppedByCall);
  void SendSequenceEvent(void* user, std::uint32_t code, std::uint32_t value, const char* highlight,
                         const char* subId);
  void TryToPlayNodeInDevice(SeqNodeInstance*& current);
  void Advance();

  int m_state = eSS_Stopped;
  int m_soundHandle = -1;
  void* m_userData = nullptr;
  bool m_notify = false;
  int m_requestedType = eST_UnDefine;
  int m_playType = eST_UnDefine;
  int m_nPackage = 0;
  std::uint32_t m_flags = 0;
  HSEQ_INSTID m_instId = 0;
  bool m_managed = true;
  std::function<void(const ISSequencerStateChanged&)> m_stateDelegate;
  std::function<void(const ISSequencerEvent&)> m_eventDelegate;
  SoundCueInstance m_cue;
  // Counts cue ends, so that code resumed after a callback notices that the
  // callback stopped (or restarted) this instance.
  unsigned m_generation = 0;
};

extern ISSequencer* GSequencer[ISSequencer::kInstanceCount];

}  // namespace IStage
