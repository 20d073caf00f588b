#pragma once
// The tapped-word player: speaks one word of the story text by playing the
// cue "SISI_" + the word's key from the phoneme package, colours the letters
// each cue event names, and when the cue has played to its end clears the
// highlight and reports the badge event of a spoken word.
//
// A player stops its cue silently when it is destroyed, so no sequencer
// callback ever reaches a destroyed player.
#include "IStage/ISSequencer.h"

#include <string>
#include <vector>

class ISActiveWord;

namespace Vireo {

class GlobalSisi {
public:
  GlobalSisi();
  ~GlobalSisi();
  GlobalSisi(const GlobalSisi&) = delete;
  GlobalSisi& operator=(const GlobalSisi&) = delete;

  // Speaks this word (never null); a word already speaking is stopped first,
  // silently. True when the cue started.
  bool Play(ISActiveWord* activeWord);
  // Stops the word that is speaking, without callbacks or badge.
  void Stop();
  // Stops as Stop does and forgets the word, spoken to its end or not: its
  // scene is going.
  void LetGo();
  bool IsPlaying() const { return m_instanceId != 0; }
  bool PlaySequence();

  void SequenceStateChangedCallback(const ISSequencerStateChanged& change);
  void EventCallback(const ISSequencerEvent& event);
  // Turns one event's Highlight and SubId lists into letter indices.
  void PrepareHighLightInfo(const ISSequencerEvent& event);

  // "SISI_" + the word's key: pronunciation key or text, blanks as '&',
  // A to Z lower-cased.
  static std::string CueNameFor(const std::string& text, const std::string& pronunciation);

  ISActiveWord* GetActiveWord() const { return m_activeWord; }
  const std::vector<int>& GetColoredChars() const { return m_coloredChars; }
  const std::string& GetCueName() const { return m_cueName; }
  HSEQ_INSTID GetInstanceId() const { return m_instanceId; }

private:
  ISActiveWord* m_activeWord = nullptr;
  std::vector<int> m_coloredChars;
  std::string m_cueName;
  HSEQ_INSTID m_instanceId = 0;
  ISSndSeqPlayParam m_playParam;
  ISSndSeqNotifyDelegates m_delegates;
};

// Where the player reports a spoken word (badge type 16 with the word's
// text). The badge rules register their handler; with none the report is
// dropped.
using BadgeCheckFn = void (*)(int type, const char* argument);
void SetBadgeCheck(BadgeCheckFn fn);
void CheckBadgeEvent(int type, const char* argument);

}  // namespace Vireo
