/*
 * Runs a two-answer quiz as a state machine: music, intro, then question, prompt, touch and
 * reaction until the round is finished, and last the outro and exit. State handlers put the
 * follower in mNextState and report two signals for it, TransEnd for the animation or waiting side
 * and SeqStop for the cue side; TryAction makes the change once Done accepts it. Cues carry the
 * number of the state that started them as their tag, which is how SequenceStateChangedCallback
 * matches a cue's end to the current state. Touches matter only while an answer is awaited or
 * held.
 */
#include "Activities/BinaryChoice/BinaryChoice.h"

#include "Activities/ActivityNodes.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/Math/FloatHack.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"

#include <cstdio>
#include <utility>

using namespace ActivityNodes;

namespace {
const char* const kSource = "Activities/BinaryChoice/BinaryChoice.cpp";
}

BinaryChoice::BinaryChoice() {
  // The delegate captures this object, so no cue started with it may outlive the activity.
  mDelegates.stateChanged = [this](const ISSequencerStateChanged& c) { SequenceStateChangedCallback(c); };
}

// After Destroy the list is already empty and this does nothing; it covers an object deleted
// without that call.
BinaryChoice::~BinaryChoice() { mOwned.StopAll(); }

void BinaryChoice::TryAction(unsigned id) {
  Check(id);
  if (!Done(id)) return;
  SetCurrentState((int)id);
  // Clears the signals that led here, so that a later visit to the same state has to earn them
  // again.
  ClearAction(id);
}

void BinaryChoice::Init(FlashScene* scene, CurriculaBase* curricula) {
  mScene = scene;
  mCurricula = curricula;
  // Binding comes before the run is begun and isn't passed to Begin, so missing scene nodes do not
  // prevent a run; the node helpers simply skip them.
  BindControls();
  if (!ActivityRun::Begin(mCurricula, kSource, "BinaryChoice: no curriculum run to play; the activity ends")) {
    // Nothing to ask: the page closes the activity at once.
    mCurricula = nullptr;
    // Set directly, so OnStartExit doesn't run. In this state PushDown and Restart return at once.
    mState = kExit;
    return;
  }
  SetCurrentState(kMusic);
}

// Look-ups go one level at a time, and a null parent gives a null child, so a missing "Answer1"
// group leaves both its answer node and its content null. The intro hangs from the scene root, not
// from the "BinaryChoice" group.
void BinaryChoice::BindControls() {
  FlashGroupNode* root = mScene;
  mGroup = Child<FlashGroupNode>(root, "BinaryChoice");
  mMask = Child<SpriteNode>(mGroup, "Mask");
  // Keeps the timeline from overriding the visibility that ShowMask sets.
  SetIgnoreFlags(mMask, FLASH_IGNORE_VISIBILITY);
  const char* answers[2] = {"Answer1", "Answer2"};
  for (int i = 0; i < 2; ++i) {
    mAnswerNode[i] = Child<SpriteNode>(Child<FlashGroupNode>(mGroup, answers[i]), "Answer");
    mContent[i] = Child<FlashAnimatedElement>(mAnswerNode[i], "Content");
  }
  mPressEffect = Child<FlashAnimatedElement>(mGroup, "PressEffect");
  mEffects = Child<FlashAnimatedElement>(mGroup, "Effects");
  mRestartButton = ActivityServices::GetUIButton("Restart");
  ShowRestart(false);
  mIntro = Child<FlashAnimatedElement>(root, "Intro");
}

void BinaryChoice::SetCurrentState(int state) {
  // Entering the current state again does nothing, so replaying a state needs a step through
  // another one, or the handler would not run.
  if (state == mState) return;
  // Stored before the handler runs, because handlers can change state themselves (music goes
  // straight on to the intro) and a cue that ends inside its start call is compared with mState.
  mState = state;
  switch (state) {
    case kMusic: OnStartMusic(); break;
    case kIntro: OnStartIntro(); break;
    case kQuestion: OnStartQuestion(); break;
    case kPrompt: OnStartPrompt(); break;
    case kWaitAnswer: OnStartWaitAnswer(); break;
    case kRight: OnStartRight(); break;
    case kWrong: OnStartWrong(); break;
    case kTryAgain: OnStartTryAgain(); break;
    case kCongratulate: OnStartCongratulate(); break;
    case kOutro: OnStartOutro(); break;
    case kExit: OnStartExit(); break;
    case kWait: OnStartWait(); break;
    default: break;  // the held answer waits for the touch to lift
  }
}

int BinaryChoice::PlaySequence(const char* name, unsigned tag, std::uint32_t& instId, int type) {
  // CueStarted gets the result together with mNextState, so a handler must set mNextState before
  // it plays a cue.
  return CueStarted(ActivityCues::Play(name, tag, type, ActivityCues::kManaged, mDelegates, instId, &mOwned), mNextState);
}

// ---- states ----------------------------------------------------------------

void BinaryChoice::OnStartMusic() {
  const CurricularHeader* header = mCurricula->GetCurricularHeader();
  // An end reported inside the start call would otherwise make the callback start the music again,
  // over and over for a cue that ends at once.
  mStartingMusic = true;
  ActivityCues::Play(header ? header->mMusic.c_str() : "", kMusic, 1, ActivityCues::kManaged, mDelegates,
                     mMusicInstance, &mOwned);
  mStartingMusic = false;
  SetCurrentState(kIntro);
}

void BinaryChoice::OnStartIntro() {
  const int level = mCurricula->GetCurrentLevel();
  // Only levels 1 to 3 have a timeline label, such as "Level2"; for others no animation is started
  // and Update finds the intro idle.
  if (level >= 1 && level <= 3) Play(mIntro, "Level" + std::to_string(level), 2, 0);
  mNextState = kQuestion;
  const CurricularHeader* header = mCurricula->GetCurricularHeader();
  const int count = header ? (int)header->mIntroSeq.size() : 0;
  // Levels count from 1 and cues from 0. With three cues, level 2 takes index 1, while level 0 or
  // 5 falls back to index 0.
  mSeqIndex = level - 1 >= 0 && level - 1 < count ? level - 1 : 0;
  if (count > 0)
    PlaySequence(header->mIntroSeq[(size_t)mSeqIndex].c_str(), kIntro, mSeqInstance, -1);
  else
    SeqStop(kQuestion);
}

void BinaryChoice::OnStartQuestion() {
  mNextState = kPrompt;
  // The question is loaded here and not in the prompt state, so a retry that returns to the prompt
  // keeps the same question and answer order.
  BindCurricular();
  ShowMask(true);
  TransEnd(kPrompt);
  SeqStop(kPrompt);
}

void BinaryChoice::OnStartPrompt() {
  mNextState = kWaitAnswer;
  // The answers show their first frame again before the prompt can end the state.
  for (SpriteNode* answer : mAnswerNode) Play(answer, "Normal", 3, 0);
  Play(mEffects, "Normal", 2, 1);
  ShowMask(true);
  // The animation side is reported at once, leaving the end of the prompt cue to open the answers.
  // Without a prompt cue the other side is reported here too.
  TransEnd(kWaitAnswer);
  if (!mQuestion.mPrompt.empty())
    PlaySequence(mQuestion.mPrompt.c_str(), kPrompt, mSeqInstance, -1);
  else
    SeqStop(kWaitAnswer);
}

void BinaryChoice::OnStartWaitAnswer() {
  // Signals left from an earlier answer would otherwise let a right or wrong reaction start before
  // anything is touched.
  ClearAction(kRight);
  ClearAction(kWrong);
  ShowMask(false);
  ShowRestart(true);
  mPicked = -1;
  mNextState = kNone;
}

void BinaryChoice::OnStartRight() {
  ShowRestart(false);
  mNextState = kCongratulate;
  // mPicked is a valid index here because this state follows a touch that set it to 0 or 1.
  const std::string& sequence = mQuestion.mAnswers[(size_t)mPicked].mSequence;
  mWrongTries = 0;
  if (!sequence.empty())
    PlaySequence(sequence.c_str(), kRight, mSeqInstance, -1);
  else
    SeqStop(kCongratulate);
  mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  mCurricula->StepToNextQuestion();
  // Reported after the answer has been marked, since the congratulation state asks whether the
  // round is finished.
  TransEnd(kCongratulate);
}

void BinaryChoice::OnStartWrong() {
  ShowRestart(false);
  mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
  ++mWrongTries;
  // Two wrong answers lead to another try. The third makes the count 3 and gives the question up:
  // the quiz goes on to the next question, or to the outro when the round is finished.
  if (mWrongTries > 2) {
    if (mCurricula->IsRoundFinished()) {
      mNextState = kWait;
      mAfterWait = kOutro;
    } else {
      mCurricula->StepToNextQuestion();
      mNextState = kWait;
      mAfterWait = kQuestion;
      mWrongTries = 0;
    }
    // This cue has no callbacks, so its end cannot drive a state change; the timed wait state
    // provides the pause instead.
    ActivityServices::Cues().PlayUI(kThirdWrongCue, 0, 0);
    SeqStop(kWait);
    TransEnd(kWait);
    return;
  }
  mNextState = kTryAgain;
  const std::string& sequence = mQuestion.mAnswers[(size_t)mPicked].mSequence;
  if (!sequence.empty()) {
    PlaySequence(sequence.c_str(), kWrong, mSeqInstance, -1);
    TransEnd(kTryAgain);
  } else {
    SeqStop(kTryAgain);
    TransEnd(kTryAgain);
  }
}

// Goes back to the prompt, not to the question state, so the same question is asked again without
// being reloaded or reshuffled.
void BinaryChoice::OnStartTryAgain() {
  mNextState = kPrompt;
  SeqStop(kPrompt);
  TransEnd(kPrompt);
}

void BinaryChoice::OnStartCongratulate() {
  if (mCurricula->IsRoundFinished()) {
    mNextState = kOutro;
  } else {
    mNextState = kQuestion;
    mCurricula->StepToNextQuestion();
  }
  // Handlers overwrite mNextState, so a local copy keeps both signals aimed at the same state even
  // if the first one causes a change.
  const int next = mNextState;
  SeqStop((unsigned)next);
  TransEnd((unsigned)next);
}

void BinaryChoice::OnStartOutro() {
  Play(mEffects, "Normal", 2, 1);
  // Clears what the exit state may have collected earlier, so that only the signals given from
  // here on count.
  mTimer[kExit] = 0.0f;
  mSeqDone[kExit] = false;
  mNextState = kExit;
  TransEnd(kExit);
  ShowRestart(false);
  StopPlayingSequence();
  mSeqIndex = 0;
  const CurricularHeader* header = mCurricula->GetCurricularHeader();
  // The outro cues are for a finished round only, and this is read before EndCurricula below ends
  // the run.
  const bool outro = mCurricula->IsRoundFinished() && header && !header->mOutroSeq.empty();
  if (outro) {
    // The callback continues from this index. With three cues, 0 starts here, 1 and 2 follow as
    // each one ends, and at index 3 the exit is signalled.
    mSeqIndex = 1;
    PlaySequence(header->mOutroSeq[0].c_str(), kOutro, mSeqInstance, -1);
  } else {
    SeqStop(kExit);
  }
  // Entering the exit ends the run as well; the curriculum ends a run once.
  if (mCurricula) mCurricula->EndCurricula();
}

// mState is already kExit, so the callback will not restart the music once it is stopped here.
void BinaryChoice::OnStartExit() {
  StopPlayingSequence();
  StopMusic();
  if (mCurricula) {
    mCurricula->StepToNextQuestion();
    mCurricula->EndCurricula();
  }
}

void BinaryChoice::OnStartWait() {
  // mAfterWait carries the real destination through the wait, because mNextState had to name the
  // wait state itself until now.
  mNextState = mAfterWait;
  mAfterWait = 0;
  mWaitTime = 0.0f;
  // The cue side is settled at once; Update gives the other signal when the time is up.
  SeqStop((unsigned)mNextState);
}

// ---- driving ---------------------------------------------------------------

void BinaryChoice::Update(float dt) {
  if (mState == kWait) {
    mWaitTime += dt;
    if (mWaitTime >= kWaitSeconds) {
      mWaitTime = 0.0f;
      TransEnd((unsigned)mNextState);
    }
  } else if (mState == kIntro) {
    // A missing intro node counts as not playing, so the quiz isn't held up by it. A cue still
    // speaking keeps its own signal back.
    if (!IsPlaying(mIntro)) TransEnd((unsigned)mNextState);
  }
}

// Handles cue ends, some of which arrive inside the call that started the cue. Music is treated
// first because it repeats in whatever state the quiz is; the rest concerns the current state's
// cue.
void BinaryChoice::SequenceStateChangedCallback(const ISSequencerStateChanged& changed) {
  if (changed.newState != 0) return;
  if (changed.seqId == kMusic && mState != kExit && !mStartingMusic && mCurricula) {
    // The music repeats for the whole activity.
    const CurricularHeader* header = mCurricula->GetCurricularHeader();
    // Music is started without the loop flag, so it repeats through this restart. The flag stops a
    // cue that ends at once from recursing.
    mStartingMusic = true;
    ActivityCues::Play(header ? header->mMusic.c_str() : "", kMusic, 3, ActivityCues::kManaged, mDelegates,
                       mMusicInstance, &mOwned);
    mStartingMusic = false;
  }
  // Ignores a late end from a state already left, such as a prompt cue ending while an answer is
  // awaited; it must not move the quiz on.
  if ((int)changed.seqId != mState) return;
  mSeqInstance = ActivityCues::kNone;
  switch (changed.seqId) {
    case kIntro:
    case kPrompt:
    case kRight:
    case kWrong:
      SeqStop((unsigned)mNextState);
      break;
    case kOutro: {
      const CurricularHeader* header = mCurricula ? mCurricula->GetCurricularHeader() : nullptr;
      if (header && mSeqIndex < (int)header->mOutroSeq.size()) {
        // The index advances before the cue starts, because a cue that ends inside the call
        // re-enters here and must find the next one.
        const int index = mSeqIndex++;
        PlaySequence(header->mOutroSeq[(size_t)index].c_str(), kOutro, mSeqInstance, -1);
      } else {
        SeqStop((unsigned)mNextState);
      }
      break;
    }
    default:
      break;
  }
}

bool BinaryChoice::ProcessInputs(const InputMessage& message) {
  if (message.type == IMT_TouchDown && mState == kWaitAnswer)
    return OnTouchDownWaitAnswer((float)message.pos.x, (float)message.pos.y);
  // The reaction waits for the touch to lift: the touch down only fixed mIsCorrect, and this
  // release picks the right or wrong state.
  if (message.type == IMT_TouchUp && mState == kAnswerHeld) {
    const unsigned next = mIsCorrect ? kRight : kWrong;
    // Old signals are wiped first, so the two given here are the ones that count.
    ClearAction(next);
    TransEnd(next);
    SeqStop(next);
    return true;
  }
  return false;
}

bool BinaryChoice::OnTouchDownWaitAnswer(float x, float y) {
  if (!mScene) return false;
  const FlashNode::Vector point{x, y};
  FlashNode* picked = mScene->PickNode(point);
  int index = -1;
  for (int i = 0; i < 2; ++i)
    if (picked && picked == mAnswerNode[i]) index = i;
  if (index < 0) return false;
  mPicked = index;
  mIsCorrect = mPicked == mQuestion.mCorrectIndex;
  // The point is converted into the group's space because the effect is a child of that group.
  if (mPressEffect && mGroup) mPressEffect->SetPosition(mGroup->PointToNode(point));
  Play(mAnswerNode[index], mIsCorrect ? "CA" : "WA", 2, 1);
  Play(mPressEffect, mIsCorrect ? "Right" : "Wrong", 2, 0);
  if (mEffects) {
    char label[16];
    // The label joins the verdict and the slot: a right pick of the first answer gives "CA0", a
    // wrong pick of the second "WA1".
    std::snprintf(label, sizeof(label), mIsCorrect ? "CA%d" : "WA%d", mPicked);
    Play(mEffects, label, 2, 1);
  }
  ShowMask(true);
  ClearAction(kAnswerHeld);
  TransEnd(kAnswerHeld);
  SeqStop(kAnswerHeld);
  return true;
}

void BinaryChoice::BindCurricular() {
  if (!mCurricula) return;
  // Starts from an empty question, so nothing of the previous one remains in fields that
  // GetQuestion leaves alone.
  mQuestion = QuestionItem_BinaryChoice();
  mCurricula->GetQuestion(&mQuestion);
  if (mCurricula->IsRandomAnswer()) {
    bool swap;
    if (mQuestion.mQuestionType == BinaryChoiceDataBase::kYesNo)
      swap = mQuestion.mAnswers[0].mText != "yes";
    else
      swap = tMath::iRandom() % 2 == 0;
    if (swap) {
      std::swap(mQuestion.mAnswers[0], mQuestion.mAnswers[1]);
      // Maps 0 to 1 and 1 to 0, so the correct index follows its answer through the swap.
      mQuestion.mCorrectIndex = 1 - mQuestion.mCorrectIndex;
    }
  }
  RefreshAnswerContent();
}

// Each answer holds children for all kinds of content, and the question type decides which one
// shows. All of them are set on each call, so content of an earlier question of another type gets
// hidden.
void BinaryChoice::RefreshAnswerContent() {
  FlashFile* file = mScene ? mScene->GetFlashFile() : nullptr;
  const int type = mQuestion.mQuestionType;
  for (int i = 0; i < 2; ++i) {
    FlashAnimatedElement* content = mContent[i];
    if (!content) continue;
    const std::string& text = mQuestion.mAnswers[(size_t)i].mText;
    Show(content, true);
    if (TextNode* label = Child<TextNode>(content, "Text")) {
      SetIgnoreFlags(label, FLASH_IGNORE_TEXT | FLASH_IGNORE_VISIBILITY);
      if (type == BinaryChoiceDataBase::kText) label->SetText(text);
      Show(label, type == BinaryChoiceDataBase::kText);
    }
    FlashNode* yes = Child<FlashNode>(content, "Yes");
    FlashNode* no = Child<FlashNode>(content, "No");
    SetIgnoreFlags(yes, FLASH_IGNORE_VISIBILITY);
    SetIgnoreFlags(no, FLASH_IGNORE_VISIBILITY);
    Show(yes, type == BinaryChoiceDataBase::kYesNo && text == "yes");
    // For a yes/no question any text other than exactly "yes" shows the "No" child.
    Show(no, type == BinaryChoiceDataBase::kYesNo && text != "yes");
    if (FlashAnimatedElement* image = Child<FlashAnimatedElement>(content, "Image")) {
      SetIgnoreFlags(image, FLASH_IGNORE_VISIBILITY);
      Show(image, type == BinaryChoiceDataBase::kImage);
      if (type == BinaryChoiceDataBase::kImage && file) {
        // The answer text doubles as the image name: "cat" looks up "Symbols/Images/cat". When
        // nothing is found, the node stays visible with the picture it already has.
        if (AnimationDatas* picture = file->GetAnimationDatas("Symbols/Images/" + text)) {
          // Passes the animation flag as well, so that the parent's timeline doesn't replace the
          // picture set next.
          SetIgnoreFlags(image, FLASH_IGNORE_VISIBILITY | FLASH_IGNORE_ANIMATION);
          image->SetAnimationDatas(picture);
        }
      }
    }
    Play(content, "Normal", 2, 0);
  }
}

void BinaryChoice::PushDown() {
  if (mState == kExit) return;
  // Set directly, before the cues are stopped, so OnStartExit is bypassed and no music restart can
  // follow.
  mState = kExit;
  // Stops every managed cue of the sequencer, not just this activity's own, so both stored ids
  // become stale and are reset below.
  ActivityServices::Cues().StopAllManaged();
  mSeqInstance = ActivityCues::kNone;
  mMusicInstance = ActivityCues::kNone;
  if (mCurricula) mCurricula->EndCurricula();
}

void BinaryChoice::Restart() {
  // Only while an answer is awaited, where the HUD shows its restart button:
  // elsewhere the question has moved on, or the activity is closing.
  if (mState != kWaitAnswer && mState != kAnswerHeld) return;
  StopPlayingSequence();
  // From a held answer this step clears the pending right and wrong signals and the pick; from the
  // waiting state it does nothing. The prompt then plays again for the same question, and the
  // count of wrong tries is kept.
  SetCurrentState(kWaitAnswer);
  SetCurrentState(kPrompt);
}

void BinaryChoice::Destroy() {
  // The curriculum is only let go here, not ended. With it null, the callback can no longer
  // restart the music.
  mCurricula = nullptr;
  // Whatever of this activity still plays goes, the music included.
  mOwned.StopAll();
  mSeqInstance = ActivityCues::kNone;
  mMusicInstance = ActivityCues::kNone;
}

// The stop is silent and empties the id, so a cue cut short never counts as finished and cannot
// advance the quiz.
void BinaryChoice::StopPlayingSequence() { ActivityCues::Stop(mSeqInstance); }
void BinaryChoice::StopMusic() { ActivityCues::Stop(mMusicInstance); }
void BinaryChoice::ShowMask(bool visible) { Show(mMask, visible); }
void BinaryChoice::ShowRestart(bool visible) { ActivityServices::ShowControl(mRestartButton, visible); }
