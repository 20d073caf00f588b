/*
 * Runs a quiz with up to three answers per question as a state machine, against the clock when the
 * scene has a timer node. A state's handler chooses mNextState and reports to the ICombinedAction
 * base with SeqStop and TransEnd; TryAction makes the move once the base counts that state as
 * done, so mNextState must be settled before the last report. What a state still waits for is
 * reported later: by Update, which polls animations and cues, by the touch that picks an answer,
 * or by the callback that chains the intro and outro cues. Running out of time and PushDown set
 * the state directly instead.
 */
#include "Activities/EndOfBook/EndOfBook.h"

#include "Activities/ActivityNodes.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/FlashFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace ActivityNodes;

namespace {
const char* const kSource = "Activities/EndOfBook/EndOfBook.cpp";
}

EndOfBook::EndOfBook() = default;

EndOfBook::~EndOfBook() { StopOwnedCues(); }

// The move comes first and the marks of the state just left are cleared after it. The next state's
// handler therefore runs inside this call.
void EndOfBook::TryAction(unsigned id) {
  Check(id);
  if (!Done(id)) return;
  SetCurrentState(mNextState);
  ClearAction(id);
}

void EndOfBook::Init(FlashScene* scene, CurriculaBase* curricula) {
  mScene = scene;
  // A curriculum of another type becomes null here and ends the activity below, just like a
  // missing one.
  mCurricula = dynamic_cast<Curricular_EOB*>(curricula);
  BindControls();
  if (!ActivityRun::Begin(mCurricula, kSource,
                          "EndOfBook: no end-of-book curriculum run to play; the activity ends")) {
    mCurricula = nullptr;
    mState = kFinished;
    return;
  }
  // Must be set before the first state, whose cues are already started with it.
  mNotify.stateChanged = [this](const ISSequencerStateChanged& c) { SequenceStateChangedCallback(c); };
  SetCurrentState(kMusic);
}

void EndOfBook::BindControls() {
  mRoot = Child<FlashAnimatedElement>(mScene, "EndOfBook");
  mEffects = Child<FlashAnimatedElement>(mRoot, "Effects");
  // The scene numbers its controls from 1, while mPicked and the arrays count from 0. Texts and
  // pictures stay hidden until BindCurricular fills them.
  for (int k = 0; k < 3; ++k) {
    mAnswerControls[k] = Child<SpriteNode>(mRoot, "AnswerControl" + std::to_string(k + 1));
    mAnswerTexts[k] = Child<TextNode>(Child<FlashGroupNode>(mAnswerControls[k], "TextControl"), "Text");
    SetIgnoreFlags(mAnswerTexts[k], FLASH_IGNORE_TEXT | FLASH_IGNORE_VISIBILITY);
    Show(mAnswerTexts[k], false);
    mAnswerPics[k] = Child<FlashAnimatedElement>(mAnswerControls[k], "PicControl");
    SetIgnoreFlags(mAnswerPics[k], FLASH_IGNORE_VISIBILITY | FLASH_IGNORE_ANIMATION);
    Show(mAnswerPics[k], false);
  }
  mQuestionControl = Child<FlashAnimatedElement>(mRoot, "QuestionControl");
  mQuestionText = Child<TextNode>(Child<FlashGroupNode>(mQuestionControl, "TextControl"), "Text");
  // Its text is set here, not by the text layer's keys (as the answers').
  SetIgnoreFlags(mQuestionText, FLASH_IGNORE_TEXT | FLASH_IGNORE_VISIBILITY);
  Show(mQuestionText, false);
  mQuestionPic = Child<FlashAnimatedElement>(mQuestionControl, "PicControl");
  SetIgnoreFlags(mQuestionPic, FLASH_IGNORE_VISIBILITY | FLASH_IGNORE_ANIMATION);
  Show(mQuestionPic, false);
  // This node decides the kind of quiz: with it the clock runs and rounds follow one another until
  // time is up; without it the quiz ends after one round.
  mTimer = Child<TextNode>(mRoot, "Timer");
  SetIgnoreFlags(mTimer, FLASH_IGNORE_TEXT);
  RefreshRemainTime();
  mRestartButton = ActivityServices::GetUIButton("Restart");
  mExitButton = ActivityServices::GetUIButton("Exit");
}

// The tag is the state that the callback compares later. A type of -1 passes through unsigned long
// and is -1 again after the cast to int.
int EndOfBook::PlaySequence(const char* name, unsigned long tag, std::uint32_t& instId, unsigned long type) {
  return CueStarted(
      ActivityCues::Play(name, (unsigned)tag, (int)type, ActivityCues::FlagsFor((int)type), mNotify, instId, &mOwned),
      mState);
}

void EndOfBook::SetCurrentState(int state) {
  // Asking for the current state does nothing, so a handler cannot be started twice by a repeated
  // request.
  if (state == mState) return;
  mState = state;
  switch (state) {
    case kMusic: OnStartMusic(); break;
    case kIntro: OnStartIntro(); break;
    case kQuestion: OnStartQuestion(); break;
    case kWaitAnswer: OnStartWaitAnswer(); break;
    case kCheckAnswer: OnStartCheckAnswer(); break;
    case kOutro: OnStartOutro(); break;
    case kFinished:
      if (mCurricula) mCurricula->EndCurricula();
      break;
    default: break;
  }
}

// Called once by the state's handler and then at each cue's end. With two cues the handler plays
// the first, the callback the second, and the next callback finds the index at 2 and reports the
// sequence done. An empty list is done at once.
void EndOfBook::PlayNextOf(const std::vector<std::string>& list) {
  if (mSeqIndex < list.size()) {
    const unsigned index = mSeqIndex++;
    PlaySequence(list[index].c_str(), (unsigned long)mState, mSeqInstId, (unsigned long)-1);
  } else {
    SeqStop((unsigned)mState);
  }
}

// ---- states ----------------------------------------------------------------

void EndOfBook::OnStartMusic() {
  mNextState = kIntro;
  const CurricularHeader* header = mCurricula->GetCurricularHeader();
  PlaySequence(header ? header->mMusic.c_str() : "", kMusic, mMusicInstId, 1);
  // Moves on without waiting for the music, which plays on under the quiz.
  SetCurrentState(kIntro);
}

void EndOfBook::OnStartIntro() {
  ClearAction(kIntro);
  mNextState = kQuestion;
  // The animation side is reported at once, so only the list of intro cues holds this state.
  TransEnd(kIntro);
  mSeqIndex = 0;
  Play(mEffects, "Normal", 2, 1);
  Play(mRoot, "Normal", 2, 1);
  const CurricularHeader* header = mCurricula->GetCurricularHeader();
  static const std::vector<std::string> kNone;
  PlayNextOf(header ? header->mIntroSeq : kNone);
}

void EndOfBook::OnStartQuestion() {
  mNextState = kWaitAnswer;
  BindCurricular();
  PlaySequence(mQuestion.mPrompt.c_str(), kQuestion, mSeqInstId, (unsigned long)-1);
  // Both sides are reported right after the prompt starts, so the child can answer while it is
  // still being spoken.
  SeqStop(kQuestion);
  TransEnd(kQuestion);
}

void EndOfBook::OnStartWaitAnswer() {
  mNextState = kCheckAnswer;
  mIdleTime = 0.0f;
  // Only the animation side stays open; OnCheckPickedAnswer closes it when an answer is accepted.
  SeqStop(kWaitAnswer);
}

void EndOfBook::OnStartCheckAnswer() {
  const std::string& picked = mAnswerWords[(size_t)mPicked].mText;
  // Compared by text, because after sorting or shuffling the position no longer tells right
  // answers from wrong ones.
  const bool right = std::any_of(mQuestion.mCorrects.begin(), mQuestion.mCorrects.end(),
                                 [&](const WordWrapper& w) { return w.mText == picked; });
  SpriteNode* control = mAnswerControls[mPicked];
  char effect[16];
  if (right) {
    ActivityServices::SendSpreadEvent("OnActivityCA", mPicked);
    PlaySequence(mAnswerWords[(size_t)mPicked].mSequence.c_str(), kCheckAnswer, mSeqInstId, (unsigned long)-1);
    ++mCorrectCount;
    mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
    Play(control, "CA", 2, 0);
    if (mQuestionControl) {
      Play(mQuestionControl, "CA", 2, 0);
      Play(mQuestionPic, "CA" + picked, 2, 0);
    }
    mNextState = kQuestion;
    std::snprintf(effect, sizeof(effect), "CA%d", mPicked);
  } else {
    ActivityServices::SendSpreadEvent("OnActivityWA", mPicked);
    ++mWrongCount;
    mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
    // The first two misses play the picked answer's own cue and return to the same question, with
    // the answers where they were. The third plays the header's extra cue and moves on.
    if (mWrongCount < 3) {
      PlaySequence(mAnswerWords[(size_t)mPicked].mSequence.c_str(), kCheckAnswer, mSeqInstId, (unsigned long)-1);
      mNextState = kWaitAnswer;
    } else {
      const CurricularHeader* header = mCurricula->GetCurricularHeader();
      PlaySequence(header ? header->mExtraSeq.c_str() : "", kCheckAnswer, mSeqInstId, (unsigned long)-1);
      mNextState = kQuestion;
    }
    Play(control, "WA", 2, 0);
    Play(mQuestionControl, "WA", 2, 0);
    std::snprintf(effect, sizeof(effect), "WA%d", mPicked);
  }
  Play(mEffects, effect, 2, 0);
  // The curriculum is stepped while the effects still run, but mQuestion and the shown answers
  // stay as they are until kQuestion binds anew.
  if (mNextState == kQuestion) {
    if (!mCurricula->IsRoundFinished())
      mCurricula->StepToNextQuestion();
    else if (!mTimer)
      mNextState = kOutro;
    else
      mCurricula->StepToNextRound();  // a timed quiz goes on with the next round
  }
  // Reported only now that mNextState is final. The cue itself is still awaited, because Update
  // holds back TransEnd until it has stopped.
  SeqStop(kCheckAnswer);
}

void EndOfBook::OnStartOutro() {
  mNextState = kFinished;
  // Silences every managed cue, so both stored ids are dropped before the outro list starts its
  // own.
  ActivityServices::Cues().StopAllManaged();
  mSeqInstId = ActivityCues::kNone;
  mMusicInstId = ActivityCues::kNone;
  ActivityServices::ShowControl(mRestartButton, false);
  ActivityServices::ShowControl(mExitButton, false);
  Play(mRoot, "Outro", 2, 1);
  mSeqIndex = 0;
  const CurricularHeader* header = mCurricula->GetCurricularHeader();
  static const std::vector<std::string> kNone;
  PlayNextOf(header ? header->mOutroSeq : kNone);
  if (mCurricula) mCurricula->EndCurricula();
}

// ---- driving ---------------------------------------------------------------

void EndOfBook::SequenceStateChangedCallback(const ISSequencerStateChanged& changed) {
  // A prompt started in kQuestion usually ends in kWaitAnswer; its tag no longer matches and it is
  // ignored. After Destroy the null curriculum stops the callback here.
  if (changed.newState != 0 || (int)changed.seqId != mState || !mCurricula) return;
  mSeqInstId = ActivityCues::kNone;
  const CurricularHeader* header = mCurricula->GetCurricularHeader();
  if (!header) return;
  if (mState == kIntro)
    PlayNextOf(header->mIntroSeq);
  else if (mState == kOutro)
    PlayNextOf(header->mOutroSeq);
}

void EndOfBook::Update(float dt) { UpdateCurrentState(dt); }

void EndOfBook::UpdateCurrentState(float dt) {
  // The clock also runs while an answer's effects play, but not during the intro or the outro. At
  // zero the outro starts at once, even in the middle of an answer, and the return keeps the old
  // state's work from running.
  if (mTimer && (mState == kQuestion || mState == kWaitAnswer || mState == kCheckAnswer)) {
    mRemainTime = std::min(std::max(mRemainTime - dt, 0.0f), kAnsweringTime);
    RefreshRemainTime();
    if (mRemainTime <= 0.0f) {
      mCurricula->NotifyActivityFinish();
      SetCurrentState(kOutro);
      return;
    }
  }
  switch (mState) {
    case kCheckAnswer:
      if (!IsPlaying(mAnswerControls[mPicked]) && !IsSequencePlaying() && !IsPlaying(mQuestionControl))
        TransEnd(kCheckAnswer);
      break;
    case kOutro:
      if (!IsPlaying(mRoot) && !IsSequencePlaying()) TransEnd(kOutro);
      break;
    case kWaitAnswer:
      mIdleTime += dt;
      // The idle time starts at zero with each wait, so the prompt is heard again after every full
      // interval without an accepted answer.
      if (mIdleTime > kPromptRepeat) {
        mIdleTime = 0.0f;
        PlaySequence(mQuestion.mPrompt.c_str(), kWaitAnswer, mSeqInstId, (unsigned long)-1);
      }
      break;
    default:
      break;
  }
}

void EndOfBook::RefreshRemainTime() {
  if (!mTimer) return;
  char text[16];
  // Rounds to the nearest second: 9.4 shows "09" and 9.5 shows "10". Below half a second it shows
  // "00" while a little time is still left.
  std::snprintf(text, sizeof(text), "%02d", (int)(mRemainTime + 0.5f));
  mTimer->SetText(text);
}

bool EndOfBook::ProcessInputs(const InputMessage& message) {
  if (message.type != IMT_TouchDown || mState != kWaitAnswer || !mRoot) return false;
  // After a miss, any touch cuts off the cue still playing, even one that hits no answer. On a
  // first try the prompt plays on.
  if (mWrongCount > 0) StopPlayingSequence();
  FlashNode* picked = mRoot->PickNode(FlashNode::Vector{(float)message.pos.x, (float)message.pos.y});
  for (SpriteNode* control : mAnswerControls)
    if (control && picked == control) OnCheckPickedAnswer(control);
  return false;
}

// Rejecting an answer leaves mPicked and the state alone, so the child can simply touch again.
void EndOfBook::OnCheckPickedAnswer(SpriteNode* picked) {
  for (int k = 0; k < 3; ++k) {
    if (mAnswerControls[k] != picked) continue;
    // A blank answer, or a slot the question has no answer for, is never accepted.
    if ((size_t)k >= mAnswerWords.size() || mAnswerWords[(size_t)k].mText.empty()) return;
    mPicked = k;
    TransEnd(kWaitAnswer);
    return;
  }
}

void EndOfBook::BindCurricular() {
  if (!mCurricula) return;
  mQuestion = QuestionItem_EOB();
  mCurricula->GetQuestion(&mQuestion);
  mAnswerWords = mQuestion.mCorrects;
  FlashFile* file = mScene ? mScene->GetFlashFile() : nullptr;
  const std::string& word = mQuestion.mQuestionWord.mText;
  AnimationDatas* questionPicture = file && mQuestionPic ? file->GetAnimationDatas("Question/" + word) : nullptr;
  if (questionPicture) {
    mQuestionPic->SetAnimationDatas(questionPicture);
    Show(mQuestionPic, true);
    Play(mQuestionPic, "Normal", 2, 0);
    Show(mQuestionText, false);
  } else {
    Show(mQuestionPic, false);
    if (mQuestionText) {
      mQuestionText->SetText(word);
      Show(mQuestionText, true);
    }
  }
  mAnswerWords.insert(mAnswerWords.end(), mQuestion.mWrongs.begin(), mQuestion.mWrongs.end());
  // In fixed order, answers with equal mValue keep their sequence, right ones before wrong ones,
  // since the sort is stable. In random order each entry is swapped with one at or before it:
  // entry 2 with 0, 1 or 2.
  if (!mCurricula->IsRandomAnswer()) {
    std::stable_sort(mAnswerWords.begin(), mAnswerWords.end(),
                     [](const WordWrapper& a, const WordWrapper& b) { return a.mValue < b.mValue; });
  } else {
    for (size_t i = 1; i < mAnswerWords.size(); ++i) std::swap(mAnswerWords[i], mAnswerWords[(size_t)std::rand() % (i + 1)]);
  }
  // A blank answer always sits in the middle.
  if (mAnswerWords.size() >= 2 && mAnswerWords[0].mText.empty())
    std::swap(mAnswerWords[0], mAnswerWords[1]);
  else if (mAnswerWords.size() >= 3 && mAnswerWords[2].mText.empty())
    std::swap(mAnswerWords[2], mAnswerWords[1]);
  for (size_t k = 0; k < 3 && k < mAnswerWords.size(); ++k) {
    const std::string& text = mAnswerWords[k].mText;
    if (mAnswerPics[k]) {
      AnimationDatas* picture = file ? file->GetAnimationDatas("Word/" + text) : nullptr;
      if (picture) mAnswerPics[k]->SetAnimationDatas(picture);
      Show(mAnswerPics[k], picture != nullptr);
    }
    // The question shows either its picture or its word; an answer shows its text even when it has
    // a picture.
    if (mAnswerTexts[k]) {
      mAnswerTexts[k]->SetText(text);
      Show(mAnswerTexts[k], true);
    }
  }
  mCorrectCount = 0;
  // Misses are counted per question, so each binding gives three new tries.
  mWrongCount = 0;
  RefreshAnswerContent();
}

void EndOfBook::RefreshAnswerContent() {
  for (SpriteNode* control : mAnswerControls) Play(control, "Normal", 2, 1);
  Play(mQuestionControl, "Normal", 2, 1);
}

void EndOfBook::Restart() {
  // Fills up the idle time, so the next Update with any time passed goes over the limit and
  // repeats the prompt.
  if (mState == kWaitAnswer) mIdleTime = kPromptRepeat;
}

// Ends the quiz without the outro.
void EndOfBook::PushDown() {
  if (mState == kFinished) return;
  StopOwnedCues();
  SetCurrentState(kFinished);
}

void EndOfBook::Destroy() {
  // Cleared before the cues are stopped, so an end reported by that stop finds no curriculum and
  // starts no further cue.
  mCurricula = nullptr;
  StopOwnedCues();
}

bool EndOfBook::IsSequencePlaying() {
  // The stored id alone is not enough: the callback clears it only for cues of the current state,
  // so the sequencer is asked whether the cue still runs.
  return mSeqInstId != ActivityCues::kNone && ActivityServices::Cues().HoldsAWaitByInstId(mSeqInstId);
}
// Stops only the cue whose id was stored last; StopOwnedCues takes them all.
void EndOfBook::StopPlayingSequence() { ActivityCues::Stop(mSeqInstId); }
void EndOfBook::StopOwnedCues() {
  // The prompt may still play after the answer's cue took its slot: every
  // cue of this quiz goes, the music included.
  mOwned.StopAll();
  mSeqInstId = ActivityCues::kNone;
  mMusicInstId = ActivityCues::kNone;
}
