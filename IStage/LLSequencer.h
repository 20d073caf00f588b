#pragma once
// A list of cues played one after another with one callback at the end, and
// a single cue played once with a callback or repeated without end; each on a
// sequencer instance of its own. The cues it starts are not managed: the
// stop-all calls leave them alone.
#include "IStage/ISSequencer.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Where a list player's cues go. Unset, the stage services' own entry
// points; an owner that plays its cues through a service of its own (an
// activity) hands the player one of these.
class LLCuePlayer {
public:
  virtual ~LLCuePlayer() = default;
  virtual int Play(const ISSndSeqPlayParam& param, const ISSndSeqCallback* delegates, HSEQ_INSTID* out) = 0;
  virtual bool IsPlayingByInstId(HSEQ_INSTID id) = 0;
  virtual int StopByInstId(HSEQ_INSTID id, bool notify) = 0;
};

class LLSequencer {
public:
  using Callback = std::function<void(const ISSequencerStateChanged&)>;

  LLSequencer() = default;
  ~LLSequencer();
  LLSequencer(const LLSequencer&) = delete;
  LLSequencer& operator=(const LLSequencer&) = delete;

  int PlayList(const std::vector<std::string>& names, int package, const Callback& callback);
  int PlaySingle(const std::string& name, int package, const Callback& callback, bool loop);
  void PlayNext(const ISSequencerStateChanged& change);
  void PlaySingleImpl(const ISSequencerStateChanged& change);

  bool isPlayingList() const;
  bool isPlayingSingle() const;
  int StopPlayList(bool notify) const;
  int StopPlaySingle(bool notify) const;
  int StopAll(bool notify) const;

  // Not owned; must outlive the player. Null goes back to the entry points.
  void SetCuePlayer(LLCuePlayer* player) { m_player = player; }

  HSEQ_INSTID ListInstId() const { return m_listInstId; }
  HSEQ_INSTID SingleInstId() const { return m_singleInstId; }
  int LastResult() const { return m_lastResult; }

private:
  bool isPlaying(HSEQ_INSTID id) const;
  int stop(HSEQ_INSTID id, bool notify) const;
  int start(const std::string& name, HSEQID seqId, int package, const Callback& onState, HSEQ_INSTID& id);

  std::deque<std::string> m_list;
  std::string m_singleName;
  HSEQ_INSTID m_listInstId = 0;
  HSEQ_INSTID m_singleInstId = 0;
  Callback m_listCallback;
  Callback m_singleCallback;
  int m_listPackage = 0;
  int m_singlePackage = 0;
  bool m_loopSingle = false;
  int m_lastResult = 0;
  LLCuePlayer* m_player = nullptr;
};
