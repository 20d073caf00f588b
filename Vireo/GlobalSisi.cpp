#include "Vireo/GlobalSisi.h"

#include "DataBase/StoryText.h"
#include "GEBase/Assert.h"
#include "GEBase/Trace.h"
#include "GEBase/tUtils.h"
#include "IStage/ISActiveWord.h"
#include "IStage/ISSndApi.h"

#include <climits>
#include <cstdlib>

namespace Vireo {

namespace {

const char* const kTraceFile = "Vireo/GlobalSisi";
const char* const kCuePrefix = "SISI_";
constexpr int kPhonemePackage = 3;
constexpr std::uint32_t kManagedFlag = 4;
constexpr std::uint32_t kNodeReached = 8;
constexpr int kSpokenWordBadge = 16;

BadgeCheckFn gBadgeCheck = nullptr;

}  // namespace

void SetBadgeCheck(BadgeCheckFn fn) { gBadgeCheck = fn; }
void CheckBadgeEvent(int type, const char* argument) {
  if (gBadgeCheck) gBadgeCheck(type, argument ? argument : "");
}

GlobalSisi::GlobalSisi() {
  m_playParam.name = nullptr;
  m_playParam.seqId = 0;
  m_playParam.type = -1;  // the sequencer decides by the file extension
  m_playParam.package = kPhonemePackage;
  m_playParam.flags = 0;
  m_playParam.userData = nullptr;
  m_playParam.notify = true;
  m_delegates.stateChanged = [this](const ISSequencerStateChanged& c) { SequenceStateChangedCallback(c); };
  m_delegates.event = [this](const ISSequencerEvent& e) { EventCallback(e); };
}

GlobalSisi::~GlobalSisi() {
  // The sequencer holds copies of the delegates, bound to this object: the
  // cue must not outlive it with them.
  if (m_instanceId != 0) ISSnd_StopSequenceByInstId(m_instanceId, false);
  m_delegates = ISSndSeqNotifyDelegates();
}

std::string GlobalSisi::CueNameFor(const std::string& text, const std::string& pronunciation) {
  std::string key = pronunciation.empty() ? text : pronunciation;
  for (char& c : key) {
    if (c == ' ') c = '&';
    else if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  }
  return kCuePrefix + key;
}

bool GlobalSisi::Play(ISActiveWord* activeWord) {
  if (m_activeWord) Stop();
  GE_ASSERT_MSG(activeWord != nullptr, "activeWord != 0", kTraceFile, __LINE__);
  m_activeWord = activeWord;
  const Word* word = activeWord->GetWord();
  m_cueName = word ? CueNameFor(word->m_text, word->m_pronunciation) : std::string(kCuePrefix);
  activeWord->SetHighlightStatus(ISActiveWord::SOUND_PLAYING);
  if (!PlaySequence()) {
    activeWord->SetHighlightStatus(ISActiveWord::NORMAL);
    return false;
  }
  return true;
}

bool GlobalSisi::PlaySequence() {
  m_playParam.name = m_cueName.c_str();
  m_playParam.notify = true;
  m_playParam.package = kPhonemePackage;
  // Managed: a page turn's stop of all managed cues silences it too.
  m_playParam.flags = kManagedFlag;
  m_instanceId = 0;
  ISSnd_PlaySequenceEx(m_playParam, &m_delegates, &m_instanceId);
  return m_instanceId != 0;
}

void GlobalSisi::Stop() {
  if (m_instanceId == 0) return;
  ISSnd_StopSequenceByInstId(m_instanceId, false);
  if (m_activeWord && m_activeWord->GetHighlightStatus() == ISActiveWord::SOUND_PLAYING)
    m_activeWord->SetHighlightStatus(ISActiveWord::NORMAL);
  m_coloredChars.clear();
  m_activeWord = nullptr;
  m_instanceId = 0;
}

void GlobalSisi::LetGo() {
  Stop();
  m_activeWord = nullptr;
  m_coloredChars.clear();
}

void GlobalSisi::EventCallback(const ISSequencerEvent& event) {
  if (event.code != kNodeReached || !m_activeWord) return;
  PrepareHighLightInfo(event);
  m_activeWord->MarkColoredChars(m_coloredChars, ISActiveWord::COLOR_HIGHLIGHT);
}

void GlobalSisi::PrepareHighLightInfo(const ISSequencerEvent& event) {
  m_coloredChars.clear();
  // A signal node carries no lists: nothing to colour.
  if (!event.highlight || !event.subId) return;
  // The pieces between commas; runs of commas count as one.
  std::vector<std::string> texts, ids;
  tSplitA(event.highlight, ",", texts);
  tSplitA(event.subId, ",", ids);
  if (texts.size() != ids.size()) {
    GE_TRACE(kTraceFile, "GlobalSisi: cue %s lights \"%s\" at \"%s\": the lists differ in length, ignored",
             m_cueName.c_str(), event.highlight, event.subId);
    return;
  }
  // Letters beyond the word are left to the word node, which skips them
  // with a trace; only indices an int cannot hold are dropped here.
  for (size_t i = 0; i < texts.size(); ++i) {
    const long long start = std::strtoll(ids[i].c_str(), nullptr, 10);
    for (size_t j = 0; j < texts[i].size(); ++j) {
      const long long index = start + (long long)j;
      if (index < INT_MIN || index > INT_MAX) continue;
      m_coloredChars.push_back((int)index);
    }
  }
}

void GlobalSisi::SequenceStateChangedCallback(const ISSequencerStateChanged& change) {
  if (change.newState != 0 || !m_activeWord) return;
  const Word* word = m_activeWord->GetWord();
  CheckBadgeEvent(kSpokenWordBadge, word ? word->m_text.c_str() : "");
  m_activeWord->SetHighlightStatus(ISActiveWord::NORMAL);
  m_instanceId = 0;
}

}  // namespace Vireo
