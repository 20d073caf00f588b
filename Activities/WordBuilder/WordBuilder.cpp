#include "Activities/WordBuilder/WordBuilder.h"

#include "Activities/ActivityNodes.h"
#include "Activities/ActivityServices.h"
#include "DataBase/TextLetters.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* const kSource = "WordBuilder.cpp";

const char* const kTileFrame = "InstanceFrame";
const char* const kBlankFrame = "WiredlessFrame";
const char* const kRestart = "Restart";

// Half the size of the area around a blank's origin that takes a dropped tile;
// a pair blank's is two letters wide.
constexpr float kBlankHalfWidth = 24.5f;
constexpr float kBlankHalfHeight = 32.0f;
constexpr float kPairBlankHalfWidth = 2 * kBlankHalfWidth;
constexpr int kDraggedTileDepth = 5;

std::string numbered(const char* prefix, int n) { return prefix + std::to_string(n); }


// (spare / 2) rounded up, 0 when there is nothing to spare: the used part of
// a row is centred, an odd spare place falling on the left.
unsigned centredStart(std::size_t places, std::size_t used) {
  if (used >= places) return 0;
  return static_cast<unsigned>((places - used + 1) / 2);
}

// A single capital A..Z, whose symbol (and slot letter) carries a "1".
bool isCapital(const std::string& letter) { return letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z'; }

// The letter a blank shows again when the question is laid out anew: that of
// the tile it still holds (a restart leaves placed tiles where they are), so
// the word it spells stays whole; empty when it holds none.
std::string heldLetter(const WordBuildItem& blank, const std::vector<WordBuildItem*>& tiles) {
  const int held = blank.GetIndex();
  return held >= 0 && static_cast<std::size_t>(held) < tiles.size() ? tiles[held]->GetLetter() : std::string();
}

void showRestart(bool visible) { ActivityServices::ShowControl(ActivityServices::GetUIButton(kRestart), visible); }

}  // namespace

WordBuilder::~WordBuilder() {
  // Every cue of the activity goes with it, its looping music included (the
  // book's own sound comes back with mBookSound).
  mOwnedCues.StopAll();
  for (auto* list : {&mLetters, &mSlots, &mPairLetters, &mPairSlots})
    for (WordBuildItem* item : *list) delete item;
}

// ---- the gate

void WordBuilder::TryAction(unsigned id) {
  Check(id);
  // Only the learning part (0) and the intro (1) pass through the gate.
  if ((id == 0 || id == 1) && Done(id) && static_cast<int>(id) == mState) doChangeState(-1);
}

// ---- start

void WordBuilder::Init(FlashScene* scene, CurriculaBase* curricula) {
  mScene = scene;
  mCurricula = curricula;
  mDragItem = nullptr;
  mNotify.stateChanged = [this](const ISSequencerStateChanged& record) { stateChangedCallback(record); };
  // Nothing to ask: the page moves on at once (without a scene no run begins).
  if (!ActivityRun::Begin(mScene ? mCurricula : nullptr, kSource,
                          "WordBuilder: no scene or no curriculum run; the activity ends\n")) {
    mState = eWBS_Finished;
    return;
  }
  if (const CurricularHeader* header = mCurricula->GetCurricularHeader()) {
    mIntroList.assign(header->mIntroSeq.begin(), header->mIntroSeq.end());
    mLearningList.assign(header->mLearningSeq.begin(), header->mLearningSeq.end());
    mOutroList.assign(header->mOutroSeq.begin(), header->mOutroSeq.end());
    mMusic = header->mMusic;
    mExtraSeq = header->mExtraSeq;
  }
  playMusic();
  BindControls();
  mState = eWBS_Learning;
  onEnterLearning();
}

void WordBuilder::playMusic() {
  mBookSound.Silence();
  // No callbacks; it loops through the outro and goes with the activity.
  ActivityCues::Play(mMusic.c_str(), kTagMusic, 1, ActivityCues::kLoopManaged, ISSndSeqNotifyDelegates{},
                     mMusicInstId, &mOwnedCues);
}

void WordBuilder::BindControls() {
  using ActivityNodes::Child;
  mCharacter = Child<FlashAnimatedElement>(mScene, "Tumbrik");
  mCheckButton = Child<SpriteNode>(mScene, "CheckComeOut");
  ActivityNodes::Show(mCheckButton, false);
  showRestart(false);

  auto readFamily = [this](const char* prefix, std::vector<WordBuildItem*>& out, bool numbered_, bool visible) {
    for (int k = 0;; ++k) {
      SpriteNode* node = Child<SpriteNode>(mScene, numbered(prefix, k));
      if (!node) break;
      out.push_back(new WordBuildItem(node, numbered_ ? k : -1));
      out.back()->SetVisible(visible);
    }
  };
  readFamily("AnswerFrame", mLetters, true, true);
  readFamily("QuestionFrame", mSlots, false, true);
  for (int k = 0;; ++k) {
    FlashAnimatedElement* fire = Child<FlashAnimatedElement>(mScene, numbered("FireWorks", k));
    if (!fire) break;
    ActivityNodes::Show(fire, false);
    fire->SetAnimationIgnoreFlag(FLASH_IGNORE_VISIBILITY);
    mFireWorks.push_back(fire);
  }
  readFamily("QuestionDoubleFrame", mPairSlots, false, false);
  // Pair tiles are numbered as the letter tiles are: a pair blank records the
  // number of the tile it holds, and -1 would read as empty.
  readFamily("AnswerDoubleFrame", mPairLetters, true, false);
}

// ---- cues

bool WordBuilder::isSeqPlaying() const {
  return mSeqInstId != ActivityCues::kNone && ActivityServices::Cues().HoldsAWaitByInstId(mSeqInstId);
}

void WordBuilder::stopSeq() { ActivityCues::Stop(mSeqInstId); }

void WordBuilder::playSeq(const std::string& name, std::uint32_t tag) {
  if (isSeqPlaying()) return;
  const int result = ActivityCues::Play(name.c_str(), tag, -1, ActivityCues::kManaged, mNotify, mSeqInstId, &mOwnedCues);
  // A cue that cannot start counts as played and stopped, so no list waits.
  if (result < 0) stateChangedCallback(ISSequencerStateChanged{tag, 0, 0, false});
}

void WordBuilder::stateChangedCallback(const ISSequencerStateChanged& record) {
  if (record.newState != 0) return;
  switch (record.seqId) {
    case kTagOutro:
      if (mState != eWBS_Outro) return;
      if (mOutroList.empty())
        doChangeState(-1);
      else
        doOutro();
      break;
    case kTagPrompt:
      if (mState == eWBS_Question) doChangeState(-1);
      break;
    case kTagRight: doCA(); break;
    case kTagWrong: doWA(); break;
    case kTagReminder: mWaitTimer = 0.0f; break;
    default: break;  // the learning and intro states poll; the rest need nothing
  }
  // The check comes out in the frame its cue ended.
  showCheckWhenItTakes();
}

// ---- states

void WordBuilder::doChangeState(int state) {
  if (state != -1) {
    mState = static_cast<eWordBuildState>(state);
    return;
  }
  switch (mState) {
    case eWBS_Learning:
      mState = eWBS_Intro;
      onEnterIntro();
      break;
    case eWBS_Intro: mState = eWBS_Question; break;
    case eWBS_Question:
      mState = eWBS_WaitAnswer;
      onEnterWaitAnswer();
      break;
    case eWBS_WaitAnswer:
      if (mRoundFinished) {
        mState = eWBS_Outro;
        endRun();
      } else {
        mState = eWBS_Question;
      }
      break;
    case eWBS_Outro: mState = eWBS_Finished; break;
    default: break;
  }
}

void WordBuilder::endRun() {
  if (mCurricula) mCurricula->EndCurricula();
}

void WordBuilder::playSceneLabel(const char* prefix) {
  const int level = mCurricula ? mCurricula->GetCurrentLevel() : 1;
  ActivityNodes::Play(mScene, numbered(prefix, level), FLASH_PLAY_ONCE_2, FLASH_CHILD_IGNORE);
}

void WordBuilder::onEnterLearning() {
  ClearAction(0);
  mPlayList = mLearningList;
  playSceneLabel("Learning");
}

void WordBuilder::onEnterIntro() {
  ClearAction(1);
  mPlayList = mIntroList;
  mIntroDelay = kIntroDelay;
}

void WordBuilder::onEnterWaitAnswer() { showRestart(true); }

void WordBuilder::Update(float dt) {
  switch (mState) {
    case eWBS_Learning: doLearning(); break;
    case eWBS_Intro: doIntro(dt); break;
    case eWBS_Question: doQuestion(dt); break;
    case eWBS_WaitAnswer: doWaitAnswer(dt); break;
    case eWBS_Outro: doOutro(); break;
    default: break;
  }
  showCheckWhenItTakes();
}

void WordBuilder::playNextListCue() {
  if (isSeqPlaying() || mPlayList.empty()) return;
  const std::string name = mPlayList.front();
  mPlayList.pop_front();
  playSeq(name, kTagLearning);
}

void WordBuilder::doLearning() {
  playNextListCue();
  if (mState != eWBS_Learning || ActivityNodes::IsPlaying(mScene)) return;
  // The state moves on once the label has finished and every learning cue
  // has started; the intro's cues wait for the last one.
  TransEnd(0);
  if (mState == eWBS_Learning && mPlayList.empty()) SeqStop(0);
}

void WordBuilder::doIntro(float dt) {
  if (mIntroDelay > 0.0f) {
    mIntroDelay -= dt;
    if (mIntroDelay <= 0.0f) playSceneLabel("Intro");
  }
  playNextListCue();
  if (mState != eWBS_Intro || ActivityNodes::IsPlaying(mScene) || mIntroDelay > 0.0f) return;
  TransEnd(1);
  if (mState == eWBS_Intro && mPlayList.empty() && !isSeqPlaying()) SeqStop(1);
}

void WordBuilder::doQuestion(float dt) {
  if (isSeqPlaying()) return;
  mWaitTimer += dt;
  if (!(mWaitTimer > kPromptPause)) return;
  mWaitTimer = 0.0f;
  if (!isReplay()) {
    getQuestion();
    setButtonsText();
    playSceneLabel("Question");
    for (WordBuildItem* tile : mLetters) tile->SetDefaultPosition(tile->GetPosition());
  }
  playSeq(mPrompt, kTagPrompt);
}

void WordBuilder::doWaitAnswer(float dt) {
  mWaitTimer += dt;
  // A finger on the check is an answer on its way: the reminder waits until
  // it lifts, so the cue does not cut in between its press and its release.
  if (mWaitTimer > kIdleReminder && !mCheckHeld) {
    mWaitTimer = 0.0f;
    playSeq(mPrompt, kTagReminder);
  }
}

void WordBuilder::doOutro() {
  if (isSeqPlaying()) return;
  if (mOutroList.empty()) {
    doChangeState(-1);
    return;
  }
  const std::string name = mOutroList.front();
  mOutroList.pop_front();
  playSeq(name, kTagOutro);
}

// ---- the question and its layout

void WordBuilder::getQuestion() {
  if (!mCurricula) return;
  mQuestionItem = QuestionItem_WordBuilder();
  mCurricula->GetQuestion(&mQuestionItem);
  mPrompt = mQuestionItem.mPrompt;
  mCaAnswers = mQuestionItem.mCaAnswers;
  mWaAnswers = mQuestionItem.mWaAnswers;
  mChoices = mQuestionItem.mChoices;
  mPattern = textletters::split(mQuestionItem.mQuestion);
  calculateBeginPos();
}

bool WordBuilder::isDoubleWord() const {
  for (const std::string& choice : mChoices)
    if (textletters::split(choice).size() > 1) return true;
  return false;
}

void WordBuilder::calculateBeginPos() {
  if (isDoubleWord()) {
    mLetterStart = mChoices.size() <= 2 ? 1 : 0;
    mBlankStart = 0;
    return;
  }
  if (mChoices.size() > mLetters.size()) ACTIVITY_TRACE(kSource, "WordBuild has too much letters\n");
  if (mPattern.size() > mSlots.size()) ACTIVITY_TRACE(kSource, "WordBuild has too much Blanks\n");
  mLetterStart = centredStart(mLetters.size(), mChoices.size());
  mBlankStart = centredStart(mSlots.size(), mPattern.size());
}

std::string WordBuilder::SymbolFor(const std::string& letter) {
  return "Letters/" + letter + (isCapital(letter) ? "1" : "");
}

void WordBuilder::setButtonsText() {
  if (isDoubleWord()) {
    setDoubleWordButtionText();
    return;
  }
  // The pair blanks of a word pair asked before take no part in this word.
  for (WordBuildItem* slot : mPairSlots) slot->SetBlank(false);
  for (std::size_t k = 0; k < mLetters.size(); ++k) {
    WordBuildItem* tile = mLetters[k];
    const bool used = k >= mLetterStart && k - mLetterStart < mChoices.size();
    tile->SetVisible(used);
    if (!used) {
      tile->SetLetter(std::string());
      continue;
    }
    const std::string& choice = mChoices[k - mLetterStart];
    tile->SetLetter(choice);
    tile->Dock(SymbolFor(choice));
    tile->SetCurrentFrame(kTileFrame);
  }
  for (std::size_t p = 0; p < mSlots.size(); ++p) {
    WordBuildItem* slot = mSlots[p];
    const bool used = p >= mBlankStart && p - mBlankStart < mPattern.size();
    if (!used) {
      slot->SetVisible(false);
      slot->SetBlank(false);
      continue;
    }
    const std::string& ch = mPattern[p - mBlankStart];
    if (ch == "#") {
      slot->SetVisible(false);
      slot->SetBlank(true);
      slot->SetLetter(heldLetter(*slot, mLetters));
      slot->SetCurrentFrame(kBlankFrame);
    } else {
      slot->SetVisible(true);
      slot->SetBlank(false);
      // A capital keeps its "1" in the slot's letter, and so in the word.
      const std::string letter = isCapital(ch) ? ch + "1" : ch;
      slot->SetLetter(letter);
      slot->Dock("Letters/" + letter);
      slot->SetCurrentFrame(kTileFrame);
    }
  }
}

void WordBuilder::setDoubleWordButtionText() {
  // The one-letter tiles carry none of this word's choices.
  for (WordBuildItem* tile : mLetters) {
    tile->SetVisible(false);
    tile->SetLetter(std::string());
  }
  for (std::size_t k = mLetterStart; k < mPairLetters.size(); ++k) {
    WordBuildItem* tile = mPairLetters[k];
    if (k - mLetterStart >= mChoices.size()) {
      tile->SetVisible(false);
      continue;
    }
    const std::string letter = mChoices[k - mLetterStart] + "1";
    tile->SetLetter(letter);
    tile->Dock("Letters/" + letter);
    tile->SetCurrentFrame(kTileFrame);
    tile->SetVisible(true);
  }
  std::size_t hashes = 0;
  for (std::size_t p = 0; p < mSlots.size(); ++p) {
    WordBuildItem* slot = mSlots[p];
    // The pair blanks stand for the "##": no single slot takes a tile.
    slot->SetBlank(false);
    const bool used = p >= mBlankStart && p - mBlankStart < mPattern.size();
    if (!used) {
      slot->SetVisible(false);
      continue;
    }
    const std::string& ch = mPattern[p - mBlankStart];
    if (ch == "#") {
      slot->SetVisible(false);
      ++hashes;
      continue;
    }
    slot->SetVisible(true);
    slot->SetLetter(ch);
    // The letter shows as it does in a single word, so the word seen is this
    // question's; the word built keeps the plain letter.
    slot->Dock(SymbolFor(ch));
    slot->SetCurrentFrame(kTileFrame);
  }
  const std::size_t pairs = hashes / 2;
  if (pairs > 1) ACTIVITY_TRACE(kSource, "Not support mulit word pair!\n");
  for (std::size_t i = 0; i < mPairSlots.size(); ++i) {
    WordBuildItem* slot = mPairSlots[i];
    const bool used = i >= mBlankStart && i - mBlankStart < pairs;
    slot->SetVisible(used);
    slot->SetBlank(used);
    if (used)
      slot->SetLetter(heldLetter(*slot, mPairLetters));
    else
      slot->SetIndex(-1);
  }
}

void WordBuilder::resetLetterAndBlank() {
  for (WordBuildItem* tile : mLetters) {
    tile->ResetToDefaultPostion();
    tile->SetVisible(false);
  }
  for (std::size_t i = 0; i < mSlots.size(); ++i) {
    if (i < mFireWorks.size()) ActivityNodes::Show(mFireWorks[i], false);
    WordBuildItem* slot = mSlots[i];
    if (slot->IsBlank()) {
      slot->SetIndex(-1);
      slot->SetLetter(std::string());
    }
    slot->SetVisible(false);
  }
  for (WordBuildItem* slot : mPairSlots) {
    if (slot->IsBlank()) {
      slot->SetIndex(-1);
      slot->SetLetter(std::string());
    }
    slot->SetVisible(false);
  }
  for (WordBuildItem* tile : mPairLetters) {
    tile->ResetToDefaultPostion();
    tile->SetVisible(false);
  }
  ActivityNodes::Show(mCheckButton, false);
}

void WordBuilder::gotoNextQuestion() {
  mWrongTries = 0;
  mRoundFinished = mCurricula && mCurricula->IsRoundFinished();
  if (mCurricula) mCurricula->StepToNextQuestion();
  resetLetterAndBlank();
}

std::string WordBuilder::getAnswer() const {
  std::string word;
  for (std::size_t p = 0; p < mPattern.size(); ++p) {
    const std::size_t i = mBlankStart + p;
    if (i < mSlots.size()) word += mSlots[i]->GetLetter();
  }
  return word;
}

std::string WordBuilder::getDoubleWordAnswer() const {
  std::string word;
  std::size_t hashes = 0, pair = mBlankStart;
  for (std::size_t p = 0; p < mPattern.size(); ++p) {
    if (mPattern[p] != "#") {
      const std::size_t i = mBlankStart + p;
      if (i < mSlots.size()) word += mSlots[i]->GetLetter();
      continue;
    }
    // Of each two '#' the second stands for the next pair blank's tile.
    if (++hashes % 2 != 0) continue;
    if (pair < mPairSlots.size()) word += mPairSlots[pair]->GetLetter();
    ++pair;
  }
  return word;
}

// ---- judging and feedback

bool WordBuilder::checkAnswer(const std::string& answer) {
  stopSeq();
  for (const WordWrapper& right : mCaAnswers) {
    if (right.mText != answer) continue;
    mCaSeqList = {mQuestionItem.mCaHint, right.mSequence, mQuestionItem.mCaSfx};
    mCaPlayCount = 0;
    mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
    doCA();
    return true;
  }
  ++mWrongTries;
  mWaSeqList = {mQuestionItem.mWaHint};
  if (mWrongTries < kMaxWrongTries) {
    for (const WordWrapper& wrong : mWaAnswers)
      if (wrong.mText == answer) {
        mWaSeqList.push_back(wrong.mSequence);
        break;
      }
    mWaSeqList.push_back(mQuestionItem.mWaSfx);
  }
  mWaPlayCount = 0;
  mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
  doWA();
  return false;
}

void WordBuilder::doCA() {
  if (isSeqPlaying()) return;
  if (mCaSeqList.empty()) {
    mCaPlayCount = 0;
    gotoNextQuestion();
    clearFireWorks();
    mWaitTimer = 0.0f;
    doChangeState(-1);
    return;
  }
  const std::string name = mCaSeqList.front();
  mCaSeqList.pop_front();
  // Counted before the cue starts: a cue that cannot start comes straight
  // back here for the next name.
  if (mCaPlayCount++ == 1) {
    ActivityNodes::Play(mCharacter, "TumbrikHappy", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
    playFireWorks();
  }
  playSeq(name, kTagRight);
}

void WordBuilder::doWA() {
  if (isSeqPlaying()) return;
  if (mWaSeqList.empty()) {
    mWaPlayCount = 0;
    if (mWrongTries >= kMaxWrongTries) {
      gotoNextQuestion();
      mWrongTries = 0;
    } else {
      resetLetterAndBlank();
    }
    setButtonsText();
    mWaitTimer = 0.0f;
    if (mRoundFinished) {
      // The round ended on a third wrong word: the run ends as on any other
      // way out of the round.
      mState = eWBS_Outro;
      endRun();
    } else {
      mState = eWBS_Question;
    }
    return;
  }
  const std::string name = mWaSeqList.front();
  mWaSeqList.pop_front();
  if (mWaPlayCount++ == 1) ActivityNodes::Play(mCharacter, "TumbrikSad", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
  playSeq(name, kTagWrong);
}

void WordBuilder::playFireWorks() {
  if (mCaAnswers.empty()) return;
  const std::size_t count = textletters::split(mCaAnswers.front().mText).size();
  for (std::size_t i = mBlankStart; i < mBlankStart + count && i < mFireWorks.size(); ++i) {
    ActivityNodes::Show(mFireWorks[i], true);
    ActivityNodes::Play(mFireWorks[i], "OnFire", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
  }
}

void WordBuilder::clearFireWorks() {
  if (mCaAnswers.empty()) return;
  const std::size_t count = textletters::split(mCaAnswers.front().mText).size();
  for (std::size_t i = mBlankStart; i < mBlankStart + count && i < mFireWorks.size(); ++i)
    ActivityNodes::Show(mFireWorks[i], false);
}

// ---- dragging

bool WordBuilder::ProcessInputs(const InputMessage& message) {
  if (mState != eWBS_WaitAnswer) return false;
  const tMath::tVector<float, 2> point{static_cast<float>(message.pos.x), static_cast<float>(message.pos.y)};
  switch (message.type) {
    case IMT_TouchDown: return OnDragStart(point);
    case IMT_TouchUp: return OnDragEnd(point);
    case IMT_TouchDrag: return OnDraging(point);
    default: return false;
  }
}

WordBuildItem* WordBuilder::FindWordItem(FlashNode* node) const {
  if (!node) return nullptr;
  for (const auto* tiles : {&mLetters, &mPairLetters})
    for (WordBuildItem* tile : *tiles)
      if (tile->GetNode() == node) return tile;
  return nullptr;
}

bool WordBuilder::OnDragStart(const tMath::tVector<float, 2>& point) {
  FlashNode* picked = mScene->PickNode(point);
  if (picked && picked == mCheckButton) {
    mCheckHeld = true;
    ActivityNodes::Play(mCheckButton, "Pressed", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
    return true;
  }
  mDragItem = FindWordItem(picked);
  if (!mDragItem) return false;
  mDragItem->SetZorder(kDraggedTileDepth);
  mDragItem->StartDrag(point);
  mDragItem->PlayLetterAnim();
  return false;
}

bool WordBuilder::OnDraging(const tMath::tVector<float, 2>& point) {
  if (!mDragItem) return false;
  mDragItem->OnDraging(point);
  return true;
}

// The first blank from `from` on whose area, `halfWidth` either side of its
// origin and 32 above and below in its own coordinates, holds the point.
static int blankUnder(const std::vector<WordBuildItem*>& blanks, std::size_t from, float halfWidth,
                      const tMath::tVector<float, 2>& point) {
  for (std::size_t i = from; i < blanks.size(); ++i) {
    WordBuildItem* slot = blanks[i];
    if (!slot->IsBlank() || !slot->GetNode()) continue;
    const tMath::tVector<float, 2> local = slot->GetNode()->PointToNode(point);
    if (local.x >= -halfWidth && local.x <= halfWidth && local.y >= -kBlankHalfHeight && local.y <= kBlankHalfHeight)
      return static_cast<int>(i);
  }
  return -1;
}

int WordBuilder::GetBlankIndexByPos(const tMath::tVector<float, 2>& point) const {
  return blankUnder(mSlots, mBlankStart, kBlankHalfWidth, point);
}

int WordBuilder::GetPairBlankIndexByPos(const tMath::tVector<float, 2>& point) const {
  return blankUnder(mPairSlots, mBlankStart, kPairBlankHalfWidth, point);
}

bool WordBuilder::isFilled() const {
  for (const auto* blanks : {&mSlots, &mPairSlots})
    for (WordBuildItem* slot : *blanks)
      if (slot->IsBlank() && slot->GetIndex() == -1) return false;
  return true;
}

void WordBuilder::showFilledState() {
  showRestart(!isFilled());
  showCheckWhenItTakes();
}

// The check is in sight exactly while a tap on it is taken: the word is
// filled, the activity waits for its answer and none of its cues plays (a
// tap during one is ignored). So it goes in while the tile's knock or the
// reminder plays and comes back when the cue ends, however long the frames.
void WordBuilder::showCheckWhenItTakes() {
  if (!mCheckButton) return;
  const bool takes = mState == eWBS_WaitAnswer && isFilled() && !isSeqPlaying();
  if (mCheckButton->IsVisible() != takes) ActivityNodes::Show(mCheckButton, takes);
}

bool WordBuilder::OnDragEnd(const tMath::tVector<float, 2>& point) {
  FlashNode* picked = mScene->PickNode(point);
  mCheckHeld = false;
  ActivityNodes::Play(mCheckButton, "Normal", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
  if (picked && picked == mCheckButton) {
    if (isSeqPlaying()) return true;
    const std::string answer = isDoubleWord() ? getDoubleWordAnswer() : getAnswer();
    ActivityNodes::Show(mCheckButton, false);
    checkAnswer(answer);
    return true;
  }
  if (!mDragItem) return false;
  WordBuildItem* tile = mDragItem;
  tile->EndDrag(point);
  // A two-letter tile goes into a pair blank, a letter tile into a blank.
  const bool pair = std::find(mPairLetters.begin(), mPairLetters.end(), tile) != mPairLetters.end();
  const std::vector<WordBuildItem*>& blanks = pair ? mPairSlots : mSlots;
  const std::vector<WordBuildItem*>& tiles = pair ? mPairLetters : mLetters;
  const int target = pair ? GetPairBlankIndexByPos(point) : GetBlankIndexByPos(point);
  auto releaseOthers = [&](int keep) {
    for (int i = 0; i < static_cast<int>(blanks.size()); ++i) {
      WordBuildItem* slot = blanks[i];
      if (i != keep && slot->IsBlank() && slot->GetIndex() == tile->GetIndex()) {
        slot->SetIndex(-1);
        slot->SetLetter(std::string());
      }
    }
  };
  if (target < 0) {
    tile->ResetToDefaultPostion();
    releaseOthers(-1);
  } else {
    WordBuildItem* slot = blanks[target];
    const int held = slot->GetIndex();
    if (held >= 0 && held != tile->GetIndex() && static_cast<std::size_t>(held) < tiles.size())
      tiles[held]->ResetToDefaultPostion();
    playSeq(mExtraSeq, kTagFillBlank);
    releaseOthers(target);
    slot->SetIndex(tile->GetIndex());
    slot->SetLetter(tile->GetLetter());
    tile->SetPosition(slot->GetPosition());
  }
  showFilledState();
  tile->SetZorder(0);
  mDragItem = nullptr;
  return false;
}

// ---- the HUD

void WordBuilder::PushDown() {
  if (mState == eWBS_Learning || mState == eWBS_Intro) {
    // Leaving during the learning part or the intro skips to the first question.
    stopSeq();
    mState = eWBS_Question;
    if (IActivityHost* host = ActivityServices::Host()) host->SetUIInput(true);
    return;
  }
  mState = eWBS_Finished;
  // The reason goes with the exit record, which only a run still going writes.
  if (mCurricula && mCurricula->IsRunning())
    if (IActivityHost* host = ActivityServices::Host()) host->SetActivityExitReason(3);
  ActivityServices::Cues().StopAllManaged();
  mSeqInstId = ActivityCues::kNone;
  endRun();
}

void WordBuilder::Restart() {
  switch (mState) {
    case eWBS_Learning:
      stopSeq();
      onEnterLearning();
      break;
    case eWBS_Intro:
      stopSeq();
      onEnterIntro();
      break;
    case eWBS_Question:
    case eWBS_WaitAnswer:
      stopSeq();
      getQuestion();
      setButtonsText();
      mState = eWBS_Question;
      mWaitTimer = 0.0f;
      playSeq(mPrompt, kTagPrompt);
      break;
    default: break;
  }
}
