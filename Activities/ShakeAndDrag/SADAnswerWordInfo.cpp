/*
 * Moves one word's node: along with a followed node, under the finger, or on an eased path to
 * mDropPos. Update moves it only while it follows or drops; a drag is driven by the caller through
 * StartDrag and then Draging. Both position setters convert screen coordinates to the parent's
 * space and shift the "Dropped" child by the opposite amount, to offset the node's own move.
 */
#include "Activities/ShakeAndDrag/SADAnswerWordInfo.h"

#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"

#include <algorithm>

const SADAnswerWordInfo::Vec2 SADAnswerWordInfo::_vEaseIn{20.0f, 0.0f};
const SADAnswerWordInfo::Vec2 SADAnswerWordInfo::_vEaseOut{18.246378f, -9.1273127f};

namespace {
// A screen point in the space of the node's parent: the activity's root may
// lie anywhere, scaled or not.
SADAnswerWordInfo::Vec2 toParent(FlashNode* node, const SADAnswerWordInfo::Vec2& p) {
  FlashGroupNode* parent = node->GetParent();
  return parent ? parent->PointToNode(p) : p;
}
FlashNode* droppedOf(FlashAnimatedElement* node) { return node ? node->GetChild("Dropped", false) : nullptr; }
}  // namespace

SADAnswerWordInfo::SADAnswerWordInfo(int index, const std::string& text) : mWordIndex(index), mWord(text) {}

SADAnswerWordInfo::~SADAnswerWordInfo() {
  if (!mNode) return;
  mNode->RemoveFromParent();
  delete mNode;
  mNode = nullptr;
}

void SADAnswerWordInfo::FollowNode(FlashNode* node) {
  mFollowNode = node;
  mStatus = kFollowing;
}

void SADAnswerWordInfo::SetStatus(AnswerStatus status) {
  // Setting the same status again changes nothing, so a repeated kDropping does not restart a fall
  // under way.
  if (status == mStatus) return;
  mStatus = status;
  if (status != kDropping) return;
  mDropProgress = 0.0f;
  mDropStart = mNode ? mNode->GetWorldPostion() : Vec2{0.0f, 0.0f};
}

void SADAnswerWordInfo::StartDrag(const Vec2& pos) {
  SetStatus(kDragging);
  mLastDragPos = pos;
}

void SADAnswerWordInfo::Draging(const Vec2& pos) {
  // Works on the change since the last call, which keeps the word's distance from the finger.
  // StartDrag must have set mLastDragPos first.
  UpdateControlPosition(pos.x - mLastDragPos.x, pos.y - mLastDragPos.y);
  mLastDragPos = pos;
}

void SADAnswerWordInfo::ResetToDropPos() {
  SetControlPosition(mDropPos.x, mDropPos.y);
  SetStatus(kOnGround);
}

void SADAnswerWordInfo::SetControlPosition(float x, float y) {
  if (!mNode) return;
  const Vec2 old = mNode->GetPosition();
  const Vec2 at = toParent(mNode, Vec2{x + mFollowOffset.x, y + mFollowOffset.y});
  const float nx = at.x, ny = at.y;
  mNode->SetPosition(nx, ny);
  if (FlashNode* dropped = droppedOf(mNode)) dropped->UpdatePosition(old.x - nx, old.y - ny);
}

void SADAnswerWordInfo::UpdateControlPosition(float dx, float dy) {
  if (!mNode) return;
  // The finger's move, as a move in the parent's space.
  const Vec2 a = toParent(mNode, Vec2{0.0f, 0.0f}), b = toParent(mNode, Vec2{dx, dy});
  const float lx = b.x - a.x, ly = b.y - a.y;
  mNode->UpdatePosition(lx, ly);
  if (FlashNode* dropped = droppedOf(mNode)) dropped->UpdatePosition(-lx, -ly);
}

void SADAnswerWordInfo::Update(float dt) {
  if (mStatus == kFollowing)
    OnFollowTarget();
  else if (mStatus == kDropping)
    OnDroping(dt);
}

void SADAnswerWordInfo::PlayAnimation(const char* label) {
  if (mNode) mNode->PlayAnimation(label, (FlashAnimationPayMode)2, (FlashAnimationchildAnimationMode)2, 0);
}

bool SADAnswerWordInfo::IsPlayAnim() const { return mNode && mNode->IsPlaying(); }

void SADAnswerWordInfo::OnFollowTarget() {
  if (!mFollowNode) return;
  const Vec2 at = mFollowNode->GetWorldPostion();
  SetControlPosition(at.x, at.y);
}

float SADAnswerWordInfo::Ease(float p) {
  // Starts at 0 and ends at 1 but runs far below zero between: p = 0.5 gives about -3.30, so the
  // word first moves away from mDropPos and passes its start again near p = 0.96.
  const float q = 1.0f - p;
  // Control points (0, 0), ease-in, ease-out, (1, 1): second coordinates only.
  return q * q * q * 0.0f + 3.0f * _vEaseIn.y * p * q * q + 3.0f * _vEaseOut.y * q * p * p + p * p * p;
}

void SADAnswerWordInfo::OnDroping(float dt) {
  // The fall lasts until the dt values add up to 1. Clamping makes the last step use exactly 1,
  // which lands on the target before the status changes.
  mDropProgress = std::max(0.0f, std::min(1.0f, mDropProgress + dt));
  const float f = Ease(mDropProgress);
  SetControlPosition(mDropStart.x + f * (mDropPos.x - mDropStart.x), mDropStart.y + f * (mDropPos.y - mDropStart.y));
  if (mDropProgress >= 1.0f) SetStatus(kOnGround);
}
