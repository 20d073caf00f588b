/*
 * Starts a named cue on the sequencer and keeps a running index of the signal nodes it reaches.
 * setNameInfo has to come before playSequence, which hands the sequencer a pointer into m_Name
 * together with the member delegates. From then on each node event passes through EventCallback to
 * processSignal, which moves the index. Replaying or destroying the player stops the old instance
 * without callbacks, while stop() asks for them.
 */
#include "Vireo/LipSyncPlayer.h"

#include "GEBase/Assert.h"
#include "IStage/ISSndApi.h"

namespace {
const char* const kSource = "Vireo/LipSyncPlayer";
constexpr std::uint32_t kNodeReached = 8;
constexpr std::uint32_t kManagedFlag = 4;
}  // namespace

LipSyncPlayer::LipSyncPlayer() {
  m_playParam.name = nullptr;
  m_playParam.seqId = 0;
  m_playParam.type = -1;
  m_playParam.package = 0;
  m_playParam.flags = 0;
  m_playParam.userData = nullptr;
  m_playParam.notify = true;
  m_delegates.event = [this](const ISSequencerEvent& e) { EventCallback(e); };
}

LipSyncPlayer::~LipSyncPlayer() {
  if (m_instanceId != 0) ISSnd_StopSequenceByInstId(m_instanceId, false);
  m_delegates = ISSndSeqNotifyDelegates();
}

void LipSyncPlayer::setNameInfo(const char* name, int package) {
  GE_ASSERT_MSG(name != nullptr, "name != 0", kSource, 28);
  m_Name = name;
  m_playParam.package = package;
}

void LipSyncPlayer::playSequence() {
  GE_ASSERT_MSG(!m_Name.empty(), "m_Name != \"\"", kSource, 36);
  // The cue of an earlier play carries callbacks into this player too.
  if (m_instanceId != 0) ISSnd_StopSequenceByInstId(m_instanceId, false);
  m_signalCount = getSignalCount();
  m_playParam.name = m_Name.c_str();
  m_playParam.type = 0;
  m_playParam.flags = kManagedFlag;
  m_playParam.notify = true;
  // Reset before the start, so the first signal gives 0 and the third gives 2.
  m_currentSignalIndex = -1;
  m_instanceId = 0;
  ISSnd_PlaySequenceEx(m_playParam, &m_delegates, &m_instanceId);
}

void LipSyncPlayer::stop() { ISSnd_StopSequenceByInstId(m_instanceId, true); }

bool LipSyncPlayer::isPlaying() const { return ISSnd_HoldsAWaitByInstId(m_instanceId); }

int LipSyncPlayer::getSignalCount() const {
  return m_Name.empty() ? 0 : ISSnd_GetSequenceSignalCount(m_Name.c_str(), m_playParam.package);
}

void LipSyncPlayer::EventCallback(const ISSequencerEvent& event) {
  if (event.code == kNodeReached) processSignal((int)event.value);
}

// The node's value is ignored, because the index counts arrivals.
void LipSyncPlayer::processSignal(int) { ++m_currentSignalIndex; }
