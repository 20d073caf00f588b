/*
 * Runs a clock through the timed words of one text node and keeps at most one of them highlighted.
 * Play finds the node and lights the first word, Update adds each frame's time and moves on once
 * the lit word's time has passed, and Stop puts the word back to normal. The word pointer is
 * borrowed from the scene, so Stop has to run while that word still exists.
 */
#include "Vireo/StoryTextHighlighter.h"

#include "DataBase/StoryText.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "IStage/ISActiveWord.h"
#include "IStage/ISMediaText.h"
#include "IStage/ISSequencer.h"
#include "Vireo/WqEngine.h"

#include <cstdio>

namespace Vireo {

namespace {

// The time until which a word stays lit; negative when it has no timing.
float litUntil(const ISActiveWord* word) {
  const Word* w = word->GetWord();
  return w ? w->m_time : -1.0f;
}

}  // namespace

void StoryTextHighlighter::Play(int spread, int page, int level) {
  Reset();
  if (!FindMediaText(spread, page, level)) return;
  if (m_mediaText->GetWordCount() > 0) HighLightNewWord();
}

void StoryTextHighlighter::Update(float dt) {
  m_time += dt;
  if (m_currentWord && m_time > litUntil(m_currentWord)) HighLightNewWord();
}

void StoryTextHighlighter::Stop() {
  // A word whose status was changed elsewhere in the meantime keeps that status.
  if (m_currentWord && m_currentWord->GetHighlightStatus() == ISActiveWord::HIGHLIGHTED)
    m_currentWord->SetHighlightStatus(ISActiveWord::NORMAL);
  Reset();
}

void StoryTextHighlighter::Reset() {
  m_time = 0.0f;
  m_currentWord = nullptr;
  m_wordIndex = 0;
}

void StoryTextHighlighter::Exit() {
  m_mediaText = nullptr;
  Stop();
}

void StoryTextHighlighter::SequenceStateChangedCallback(const ISSequencerStateChanged& change) {
  if (change.newState == 0) Stop();
}

bool StoryTextHighlighter::FindMediaText(int, int page, int level) {
  m_mediaText = nullptr;
  FlashScene* scene = WqEngine::instance()->getFlashScene();
  if (!scene) return false;
  char name[32];
  std::snprintf(name, sizeof name, "P%dL%d", page, level);
  FlashNode* node = scene->GetChild(name, false);
  // The name, for example "P3L1", may belong to the text itself or to a group holding a child of
  // the same name.
  if (auto* text = dynamic_cast<ISMediaText*>(node)) {
    m_mediaText = text;
  } else if (auto* group = dynamic_cast<FlashGroupNode*>(node)) {
    m_mediaText = dynamic_cast<ISMediaText*>(group->GetChild(name, false));
  }
  return m_mediaText != nullptr;
}

void StoryTextHighlighter::HighLightNewWord() {
  if (m_currentWord) m_currentWord->SetHighlightStatus(ISActiveWord::NORMAL);
  // One long frame can pass several words: with times 1.0, 1.5 and 2.2 and the clock at 2.0, the
  // index goes from 0 to 2 and the second word is skipped. The loop ends on a null word.
  ISActiveWord* word = m_mediaText ? m_mediaText->GetWordByIndex(m_wordIndex) : nullptr;
  while (word && m_time > litUntil(word)) word = m_mediaText->GetWordByIndex(++m_wordIndex);
  if (word && litUntil(word) >= 0.0f) {
    m_currentWord = word;
    word->SetHighlightStatus(ISActiveWord::HIGHLIGHTED);
  } else {
    m_currentWord = nullptr;
  }
}

}  // namespace Vireo
