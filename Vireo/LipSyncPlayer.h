#pragma once
// Plays a lip-sync cue and counts its signal nodes as the sequencer reaches
// them; the interactive page owns one and its script starts it and reads the
// signal count and the index of the last signal reached.
//
// The player stops its cue silently when it is destroyed (and before it
// starts another one), so no sequencer callback ever reaches a destroyed
// player.
#include "IStage/ISSequencer.h"

#include <string>

class LipSyncPlayer {
public:
  LipSyncPlayer();
  ~LipSyncPlayer();
  LipSyncPlayer(const LipSyncPlayer&) = delete;
  LipSyncPlayer& operator=(const LipSyncPlayer&) = delete;

  // The cue to play (never null) and its package.
  void setNameInfo(const char* name, int package);
  void playSequence();
  void stop();
  bool isPlaying() const;
  // Signal nodes of the cue.
  int getSignalCount() const;
  // The last signal reached, counted from 0; -1 before the first.
  int getCurrentSignalIndex() const { return m_currentSignalIndex; }

  void EventCallback(const ISSequencerEvent& event);
  void processSignal(int value);

  HSEQ_INSTID getInstanceId() const { return m_instanceId; }

private:
  std::string m_Name;
  ISSndSeqPlayParam m_playParam;
  ISSndSeqNotifyDelegates m_delegates;
  HSEQ_INSTID m_instanceId = 0;
  int m_signalCount = 0;
  int m_currentSignalIndex = -1;
};
