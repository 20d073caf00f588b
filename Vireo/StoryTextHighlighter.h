#pragma once
// Lights the words of a page's story text one after another while the story
// is read aloud: each word stays lit until its timing has passed; a word whose
// time has already passed when the clock gets there is never lit, and the
// light ends after the last word or at the first word without timing.
// The story page owns one and drives it every frame while it reads.
struct ISSequencerStateChanged;
class ISMediaText;
class ISActiveWord;

namespace Vireo {

class StoryTextHighlighter {
public:
  StoryTextHighlighter() = default;
  // Forgets the node and the lit word without touching them: the page that
  // owns the highlighter frees its scene before its members go.
  ~StoryTextHighlighter() {
    m_mediaText = nullptr;
    Reset();
  }
  StoryTextHighlighter(const StoryTextHighlighter&) = delete;
  StoryTextHighlighter& operator=(const StoryTextHighlighter&) = delete;

  // Starts on the story-text node "P<page>L<level>" of the current page's
  // scene; `spread` is not used.
  void Play(int spread, int page, int level);
  // Advances the clock by dt seconds and moves the light on.
  void Update(float dt);
  bool IsPlaying() const { return m_currentWord != nullptr; }
  // Switches the lit word off and starts over; the node stays chosen.
  void Stop();
  void Reset();
  // Forgets the node, then Stop().
  void Exit();
  // Stop() once the reported cue has stopped.
  void SequenceStateChangedCallback(const ISSequencerStateChanged& change);

  bool FindMediaText(int spread, int page, int level);
  void HighLightNewWord();

  ISMediaText* GetMediaText() const { return m_mediaText; }
  ISActiveWord* GetCurrentWord() const { return m_currentWord; }
  float GetTime() const { return m_time; }

private:
  float m_time = 0.0f;
  ISMediaText* m_mediaText = nullptr;
  int m_wordIndex = 0;
  ISActiveWord* m_currentWord = nullptr;
};

}  // namespace Vireo
