/*
 * Wraps one scene node and passes moves, visibility, depth and animation calls on to it; without a
 * node these calls do nothing. A drag adds up finger deltas through UpdatePosition, while Dock
 * changes the displayed symbol through the letter animation's scene and file.
 */
#include "Activities/WordBuilder/WordBuildItem.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/FlashFile.h"

WordBuildItem::WordBuildItem(SpriteNode* node, int index) : mNode(node), mIndex(index) {
  if (!mNode) return;
  mLetterAnim = dynamic_cast<FlashAnimatedElement*>(mNode->GetChild("LetterAnim", false));
  mDefaultPos = mNode->GetPosition();
}

// The last drag point stays as it was, so a new drag must begin with StartDrag.
void WordBuildItem::ResetToDefaultPostion() { SetPosition(mDefaultPos); }

const WordBuildItem::Vector& WordBuildItem::GetPosition() const {
  return mNode ? mNode->GetPosition() : mDefaultPos;
}

void WordBuildItem::SetPosition(const Vector& position) {
  if (mNode) mNode->SetPosition(position);
}

void WordBuildItem::UpdatePosition(float dx, float dy) {
  if (mNode) mNode->UpdatePosition(dx, dy);
}

void WordBuildItem::SetVisible(bool visible) {
  if (mNode) mNode->SetVisible(visible, false);
}

bool WordBuildItem::IsVisible() const { return mNode && mNode->IsVisible(); }

void WordBuildItem::OnDraging(const Vector& point) {
  // With the last point at (100, 50) and the finger at (104, 47), the node moves by (4, -3).
  UpdatePosition(point.x - mLastDragPos.x, point.y - mLastDragPos.y);
  // Stored after the move, since storing it first would make every delta zero.
  mLastDragPos = point;
}

void WordBuildItem::SetZorder(float z) {
  if (mNode) mNode->SetZOrder(static_cast<int>(z));
}

void WordBuildItem::PlayLetterAnim() {
  if (mLetterAnim) mLetterAnim->PlayAnimation(FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
}

void WordBuildItem::SetCurrentFrame(const char* label) {
  if (mNode) mNode->PlayAnimation(label, FLASH_SINGLE_FRAME, FLASH_CHILD_STOP_AT_END, 0);
}

bool WordBuildItem::Dock(const std::string& name) {
  if (!mLetterAnim) return false;
  FlashScene* scene = mLetterAnim->GetScene();
  FlashFile* file = scene ? scene->GetFlashFile() : nullptr;
  if (!file) return false;
  AnimationDatas* symbol = file->GetAnimationDatas(name);
  if (!symbol) return false;
  mLetterAnim->SetAnimationDatas(symbol);
  // The tile's own keyframes would put their symbol back on the next label
  // the tile plays.
  mLetterAnim->SetAnimationIgnoreFlag(mLetterAnim->GetAnimationIgnoreFlag() | FLASH_IGNORE_ANIMATION);
  // mLetter is untouched here; callers set it separately with SetLetter.
  return true;
}
