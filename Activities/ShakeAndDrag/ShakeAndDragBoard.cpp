// The board of the shake-and-drag activity: the sentence with its blanks,
// one answer sprite per falling word, their places on the ground, dragging
// the words back into the blanks, and judging the filled blanks.
#include "Activities/ActivityNodes.h"
#include "Activities/ShakeAndDrag/ShakeAndDrag.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/FlashFile.h"
#include "GERender/FTFont.h"
#include "GERender/RenderHeader.h"
#include "IStage/ISMediaText.h"

#include <algorithm>
#include <cstdlib>

using namespace ActivityNodes;

namespace {
const char* const kSource = "Activities/ShakeAndDrag/ShakeAndDragBoard.cpp";
constexpr int kIgnoreText = 256;
constexpr int kIgnoreDropped = 33;
const char* const sSequenceFIB = "Word_";
}  // namespace

// Measures with the media text's own font, so that blank widths and centring offsets fit the
// sentence. Without a font the width is 0.
int ShakeAndDrag::TextWidth(const std::string& text) const {
  _FTFont* font = mMediaText ? mMediaText->GetFont() : nullptr;
  if (!font) return 0;
  std::wstring wide;
  FTF_UFT8ToUnicode(text.c_str(), wide);
  return FTF_GetStringWidth(font, wide.c_str());
}

void ShakeAndDrag::PrepareQuestionMediaText() {
  initStoryText(mInfo.mText, mStoryText);
  mRoot->Update(0.0f, false);
  if (FlashNode* place = mRoot->GetChild("MediaText", false))
    setStoryTextPosition(&mStoryText, place->GetWorldPostion());
  setStoryTextSize(&mStoryText, Vec2{mMediaText->GetBoxWidth(), mMediaText->GetBoxHeight()});

  // The drop list names the words that fall and may differ from those to be put back; when it is
  // empty, the drag list serves for both.
  const std::vector<ShakeAndDrag_DragWord>& falling =
      mQuestion.mDropList.empty() ? mInfo.mWords : mQuestion.mDropList;
  // Every answer sprite joins the root beside its own nodes; a group holds
  // only so many children.
  const int room = FlashGroupNode::kMaxChildren - 1 - mRoot->GetChildCount();
  mBlankWidth = 0;
  std::vector<int> blanks;
  for (const ShakeAndDrag_DragWord& drop : falling) {
    int seen = 0, index = -1;
    for (size_t k = 0; k < mStoryText.m_words.size(); ++k) {
      if (mStoryText.m_words[k].m_text != drop.mWord) continue;
      // mIndex counts occurrences from 1, and 0 also means the first. For "the" with mIndex 2 in
      // the words "the", "cat", "the", the match is k = 2.
      if (++seen >= drop.mIndex) {
        index = (int)k;
        break;
      }
    }
    // A word that does not occur often enough in the sentence gets no sprite and no blank, so
    // there may be fewer answers than list entries.
    if (index < 0) continue;
    if ((int)mAnswerWords.size() >= room) {
      ACTIVITY_TRACE(kSource, "ShakeAndDrag: the board holds no more words; \"%s\" and the rest are left out",
                     drop.mWord.c_str());
      break;
    }
    // Until the loop ends this holds the longest word's length in bytes; afterwards it becomes the
    // measured width of that many underscores. "cat" and "horse" both get five, so a blank's size
    // does not give its word away.
    mBlankWidth = std::max(mBlankWidth, (int)drop.mWord.size());
    // The two vectors grow together: slot i of mBlanks is the blank of mAnswerWords[i]. Dragging
    // and judging rely on this.
    mAnswerWords.push_back(new SADAnswerWordInfo(index, drop.mWord));
    mBlanks.push_back(nullptr);
    blanks.push_back(index);
  }
  const std::string blank((size_t)mBlankWidth, '_');
  mBlankWidth = TextWidth(blank);
  // The words are blanked only after all matches are made. Doing it in the loop would remove
  // earlier occurrences and upset the counting for a repeated word.
  for (int k : blanks) mStoryText.m_words[(size_t)k].m_text = blank;
}

void ShakeAndDrag::RefreshAnswerContent() {
  // The media text gets a pointer to the member, so mStoryText must already hold the blanked
  // sentence. The text targets are fetched from the media text further down.
  mMediaText->SetShakeAndDragContent(&mStoryText);
  FlashFile* file = mScene ? mScene->GetFlashFile() : nullptr;
  for (SADAnswerWordInfo* word : mAnswerWords) {
    if (!file) break;
    SpriteNode* sprite = file->CreateSprite("Answer");
    sprite->Update(0.0f, false);
    auto* textControl = Child<FlashAnimatedElement>(sprite, "TextControl");
    auto* dropped = Child<FlashAnimatedElement>(sprite, "Dropped");
    // A word counts as a picture when the file has animation data under this name; otherwise its
    // text is written into the sprite.
    const std::string picture = "Pictures/" + word->GetWord();
    AnimationDatas* pictureData = file->GetAnimationDatas(picture);
    if (pictureData) {
      mPictureMode = true;
      if (textControl) textControl->SetAnimationDatas(pictureData);
      if (dropped) {
        dropped->SetAnimationDatas(pictureData);
        dropped->SetAnimationIgnoreFlag(kIgnoreDropped);
        Show(dropped, false);
      }
      sprite->Update(0.0f, false);
      // Measured before the sprite joins the root, so this is the shape's offset within the sprite
      // itself. EndDrag subtracts it to lay one picture over another.
      if (FlashNode* shape = Child<FlashNode>(textControl, "Bounding_Shape"))
        word->SetShapeOffset(shape->GetWorldPostion());
    } else {
      mPictureMode = false;
      if (auto* text = Child<TextNode>(textControl, "Text")) {
        text->SetText(word->GetWord());
        text->SetAnimationIgnoreFlag(kIgnoreText);
      }
    }
    // The marker's place is read once per Init, from the first sprite that has one, before
    // ShuffleAnswerDropPos moves the markers.
    if (dropped && !mHasDropMarker) {
      mDropMarkerPos = dropped->GetPosition();
      mHasDropMarker = true;
    }
    // Words go in right behind the check button in the root's child list, or at the end if there
    // is no button.
    const int at = mCheck ? mRoot->GetChildIndex(mCheck) + 1 : mRoot->GetChildCount();
    if (mRoot->InsertChild(at, sprite, true) < 0) {
      ACTIVITY_TRACE(kSource, "ShakeAndDrag: no room for the word \"%s\"", word->GetWord().c_str());
      // A sprite the root did not take is still owned here. Its word stays in the list without a
      // node or a target, so other code has to allow for both being null.
      delete sprite;
      continue;
    }
    word->SetNode(sprite);
    if (mQuestion.mHideAnswer) Play(textControl, "Hide", 2, 0);
    sprite->SetZOrder(-1);
    if (pictureData) {
      SpriteNode* blank = file->CreateSprite(picture);
      blank->Update(0.0f, false);
      // The picture blank is not put into the root; it only serves as a target, so this vector is
      // what keeps and later frees it.
      mPictureBlanks.push_back(blank);
      word->SetTargetNode(blank);
    } else {
      word->SetTargetNode(mMediaText->GetWordByIndex(word->GetWordIndex()));
    }
  }
}

void ShakeAndDrag::ClearAnswers() {
  mDragged = nullptr;
  for (SADAnswerWordInfo* word : mAnswerWords) delete word;
  // The list must be emptied before DeletePictureBlanks, which walks mAnswerWords and would
  // otherwise touch deleted words.
  mAnswerWords.clear();
  mBlanks.clear();
  DeletePictureBlanks();
}

// Frees the picture blanks and clears the words' pointers to them. The words themselves stay, as
// PushDown needs.
void ShakeAndDrag::DeletePictureBlanks() {
  for (FlashAnimatedElement* blank : mPictureBlanks) {
    // No word may follow or hit-test a blank that is gone.
    for (SADAnswerWordInfo* word : mAnswerWords) {
      if (word->GetTargetNode() == blank) word->SetTargetNode(nullptr);
      if (word->GetFollowNode() == blank) word->StopFollowing();
    }
    delete blank;
  }
  mPictureBlanks.clear();
}

void ShakeAndDrag::ShuffleAnswerDropPos() {
  const int n = (int)mAnswerWords.size();
  int slot = kDefaultAnswerWidth;
  // One slot width serves all the words: the widest sprite's, but at least kDefaultAnswerWidth.
  for (SADAnswerWordInfo* word : mAnswerWords) slot = std::max(slot, GetAnswerSpriteWidth(word->GetNode()));
  const int pitch = slot + kDropGap;
  float startX = (float)((GScreenWidth + kDropGap - pitch * n) / 2);
  float baseY = kGroundY;
  // With a marker the ground height comes from the artwork instead of kGroundY. Text words add its
  // x to the computed start; pictures start at its x alone.
  if (mHasDropMarker) {
    baseY = mDropMarkerPos.y;
    startX = mPictureMode ? mDropMarkerPos.x : startX + mDropMarkerPos.x;
  }
  std::vector<int> places((size_t)n);
  for (int i = 0; i < n; ++i) places[(size_t)i] = i;
  // A Fisher-Yates shuffle: each entry is swapped with one at or before it, so places stays a
  // permutation and no two words share a place.
  for (int i = 1; i < n; ++i) std::swap(places[(size_t)i], places[(size_t)(std::rand() % (i + 1))]);
  for (int i = 0; i < n; ++i) {
    SADAnswerWordInfo* word = mAnswerWords[(size_t)i];
    float x = startX + (float)(places[(size_t)i] * slot), y = baseY;
    auto* textControl = Child<FlashAnimatedElement>(word->GetNode(), "TextControl");
    if (auto* shape = Child<BoundingBoxNode>(textControl, "Bounding_Shape")) {
      const Vec2 b = shape->GetPosition();
      // Takes off the shape's own offset, then moves by half its size, right and up. With x = 100,
      // b.x = -30 and a width of 61 the result is 100 + 30 + 30 = 160, since the half is cut to a
      // whole number.
      x = x - b.x + (float)((int)shape->GetWidth() / 2);
      y = y - b.y - (float)((int)shape->GetHeight() / 2);
    }
    word->SetDropPos(Vec2{x, y});
    // The marker gets the same position as the landing place, so it is waiting there when
    // OnUpdateDropWords shows it.
    if (FlashNode* dropped = Child<FlashNode>(word->GetNode(), "Dropped")) dropped->SetPosition(x, y);
  }
}

int ShakeAndDrag::GetAnswerSpriteWidth(FlashAnimatedElement* sprite) {
  auto* shape = Child<BoundingBoxNode>(sprite, "Bounding_Shape");
  return shape ? (int)shape->GetWidth() : kDefaultAnswerWidth;
}

int ShakeAndDrag::GetBlankIndexByPos(const Vec2& pos) {
  // The result indexes both mAnswerWords and mBlanks. If targets overlap, the first one in word
  // order wins; words without a target are passed over.
  for (size_t i = 0; i < mAnswerWords.size(); ++i) {
    FlashNode* target = mAnswerWords[i]->GetTargetNode();
    if (target && target->HitTest(pos)) return (int)i;
  }
  return -1;
}

SADAnswerWordInfo* ShakeAndDrag::GetAnswerOnBlank(int index) const {
  return index >= 0 && index < (int)mBlanks.size() ? mBlanks[(size_t)index] : nullptr;
}

void ShakeAndDrag::RemoveAnswerFromBlank(const SADAnswerWordInfo* word) {
  // One search is enough: StartDrag takes a word out of its slot before EndDrag can put it into
  // another, so it fills one slot at most.
  auto it = std::find(mBlanks.begin(), mBlanks.end(), word);
  if (it != mBlanks.end()) *it = nullptr;
}

int ShakeAndDrag::GetFilledBlankNumber() const {
  return (int)std::count_if(mBlanks.begin(), mBlanks.end(), [](const SADAnswerWordInfo* w) { return w != nullptr; });
}

// Counts against the drag list, not against the blanks: with five fallen words and three to put
// back, three filled blanks are enough. Whether they are the right ones is not looked at here.
bool ShakeAndDrag::IsAllBlankFilled() const { return GetFilledBlankNumber() >= (int)mQuestion.mDragList.size(); }

FlashNode* ShakeAndDrag::PickInRoot(const Vec2& pos) {
  if (!mRoot) return nullptr;
  // The word being dragged sits under the finger: what lies below it counts.
  FlashNode* dragged = mDragged ? mDragged->GetNode() : nullptr;
  const bool shown = dragged && dragged->IsVisible();
  // Hidden only for the pick and shown again right after it. A word that was already invisible is
  // left as it is.
  if (shown) dragged->SetVisible(false, false);
  FlashNode* picked = mRoot->PickNode(pos);
  if (shown) dragged->SetVisible(true, false);
  return picked;
}

SADAnswerWordInfo* ShakeAndDrag::FindTouchedAnswer(const Vec2& pos) {
  FlashNode* picked = PickInRoot(pos);
  if (!picked) return nullptr;
  // Matches only when the picked node is the word's sprite itself, so other nodes of the root,
  // such as the mask, give null.
  for (SADAnswerWordInfo* word : mAnswerWords)
    if (word->GetNode() == picked) return word;
  return nullptr;
}

bool ShakeAndDrag::IsAnswerCorrect(const std::string& text) const {
  // Finds the first answer with this text and asks whether its own blank holds it. That answer
  // alone decides, and a text with no answer counts as not correct.
  for (size_t i = 0; i < mBlanks.size() && i < mAnswerWords.size(); ++i)
    if (mAnswerWords[i]->GetWord() == text) return mBlanks[i] == mAnswerWords[i];
  return false;
}

// Used after a wrong try to choose between the "SCA" and "WA" cues: one word in its place is
// enough for "SCA".
bool ShakeAndDrag::IsHaveCorrectAnswer() const {
  for (const ShakeAndDrag_DragWord& drag : mQuestion.mDragList)
    if (IsAnswerCorrect(drag.mWord)) return true;
  return false;
}

bool ShakeAndDrag::IsAllAnswerCorrect() const {
  // Too many filled blanks make the answer wrong even if each word fits: two words to put back and
  // three filled blanks fail here.
  if ((int)mQuestion.mDragList.size() < GetFilledBlankNumber()) return false;
  for (const ShakeAndDrag_DragWord& drag : mQuestion.mDragList)
    if (!IsAnswerCorrect(drag.mWord)) return false;
  return true;
}

bool ShakeAndDrag::IsAllAnswerShakeFinished() const {
  // Correct words do not shake again, so their animation is not waited for. With no words the
  // result is true and the fall can start at once.
  for (const SADAnswerWordInfo* word : mAnswerWords)
    if (word->GetStatus() != SADAnswerWordInfo::kCorrect && word->IsPlayAnim()) return false;
  return true;
}

bool ShakeAndDrag::IsAllAnswerDropFinished() const {
  // Correct words stay in their blanks and never reach the ground, so they count as finished;
  // otherwise a retry would hang here.
  for (const SADAnswerWordInfo* word : mAnswerWords)
    if (word->GetStatus() != SADAnswerWordInfo::kOnGround && word->GetStatus() != SADAnswerWordInfo::kCorrect)
      return false;
  return true;
}

bool ShakeAndDrag::IsAllAnswerEffectFinished() const {
  // Only words in blanks get a "Correct" or "Wrong" effect, so only those are waited for.
  for (const SADAnswerWordInfo* word : mBlanks)
    if (word && IsPlaying(Child<FlashAnimatedElement>(word->GetNode(), "TextControl"))) return false;
  return true;
}

bool ShakeAndDrag::StartDrag(const Vec2& pos) {
  // Cleared first so that PickInRoot hides nothing and a touch on empty ground leaves no earlier
  // word selected.
  mDragged = nullptr;
  if (mCheck && PickInRoot(pos) == mCheck) {
    Play(mCheck, "Pressed", 2, 0);
    return true;
  }
  mDragged = FindTouchedAnswer(pos);
  if (mDragged) {
    // The slot is freed when the word is picked up, not when it is let go, so the blank counts as
    // open during the drag and the check button can pop down.
    RemoveAnswerFromBlank(mDragged);
    mDragged->StartDrag(pos);
    mDragged->PlayAnimation("Normal");
    // Drawn above the other words while dragged; EndDrag sets it back to 0.
    mDragged->GetNode()->SetZOrder(1);
  }
  return false;
}

bool ShakeAndDrag::Draging(const Vec2& pos) {
  if (!mDragged) return false;
  mDragged->Draging(pos);
  return true;
}

bool ShakeAndDrag::EndDrag(const Vec2& pos) {
  // Judging starts when the finger lifts on the button; StartDrag only shows it pressed. Sliding
  // off before letting go therefore checks nothing.
  if (mCheck && PickInRoot(pos) == mCheck) {
    Play(mCheck, "Normal", 2, 0);
    SetCurrentState(kCheckAnswer);
    return true;
  }
  if (!mDragged) return false;
  // The finger's position decides the blank, not that of the word's sprite. Away from any blank
  // the word goes back to its place on the ground.
  const int i = GetBlankIndexByPos(pos);
  if (i < 0) {
    mDragged->ResetToDropPos();
  } else {
    SADAnswerWordInfo* held = mBlanks[(size_t)i];
    // A blank judged correct on an earlier try is locked: its word stays and the dragged one goes
    // back.
    if (held && held->GetStatus() == SADAnswerWordInfo::kCorrect) {
      mDragged->ResetToDropPos();
      mDragged->GetNode()->SetZOrder(0);
      mDragged = nullptr;
      return true;
    }
    // Any other word in the blank is sent to the ground before its slot is overwritten, so each
    // slot keeps one word.
    if (held) held->ResetToDropPos();
    mBlanks[(size_t)i] = mDragged;
    mDragged->SetStatus(SADAnswerWordInfo::kInBlank);
    FlashNode* target = mAnswerWords[(size_t)i]->GetTargetNode();
    Vec2 at = target->GetWorldPostion();
    // Picture blanks are sprites with a shape of their own, and the word is moved so that both
    // shapes meet: a blank's shape at (300, 120) and an offset of (10, 5) give (290, 115). Other
    // targets use their world position as it is.
    if (dynamic_cast<SpriteNode*>(target)) {
      if (FlashNode* shape = Child<FlashNode>(dynamic_cast<SpriteNode*>(target), "Bounding_Shape")) {
        const Vec2 s = shape->GetWorldPostion(), o = mDragged->GetShapeOffset();
        at = Vec2{s.x - o.x, s.y - o.y};
      }
    }
    mDragged->SetControlPosition(at.x, at.y);
    mDragged->PlayAnimation("Jump");
    // The joined name lives until the call returns, which is long enough since PlaySequence copies
    // it. For "cat" the type is "Word_cat", looked up in the question's table.
    PlaySequence((std::string(sSequenceFIB) + mDragged->GetWord()).c_str(), false);
  }
  mDragged->GetNode()->SetZOrder(0);
  mDragged = nullptr;
  return true;
}
