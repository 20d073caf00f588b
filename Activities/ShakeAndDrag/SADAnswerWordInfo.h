#pragma once
// One falling, draggable word (or picture) of the shake-and-drag activity.
// It owns the word's sprite and moves it: centred on its blank while it
// follows it, falling to its place on the ground along a fixed easing curve,
// with the finger while dragged, and back to the ground. The sprite's ground
// marker (its child "Dropped") stays where it is on the screen while the
// sprite itself moves. The activity decides when each of this happens.
#include "GEBase/Math/tMath.h"

#include <string>

class FlashAnimatedElement;
class FlashNode;

class SADAnswerWordInfo {
public:
  using Vec2 = tMath::tVector<float, 2>;

  enum AnswerStatus : int {
    kBuilt = 0,
    kFollowing = 1,
    kDropping = 2,
    kOnGround = 3,
    kDragging = 4,
    kInBlank = 5,
    kCorrect = 6,
  };

  // The second coordinates of the fall's Bezier control points.
  static const Vec2 _vEaseIn;
  static const Vec2 _vEaseOut;

  SADAnswerWordInfo(int index, const std::string& text);
  ~SADAnswerWordInfo();
  SADAnswerWordInfo(const SADAnswerWordInfo&) = delete;
  SADAnswerWordInfo& operator=(const SADAnswerWordInfo&) = delete;

  void FollowNode(FlashNode* node);
  void FollowOffset(const Vec2& offset) { mFollowOffset = offset; }
  void SetTargetNode(FlashNode* node) { mTargetNode = node; }
  void SetDropPos(const Vec2& pos) { mDropPos = pos; }
  void SetStatus(AnswerStatus status);
  void StartDrag(const Vec2& pos);
  void Draging(const Vec2& pos);
  void EndDrag() {}
  void ResetToDropPos();
  void SetControlPosition(float x, float y);
  void UpdateControlPosition(float dx, float dy);
  void Update(float dt);
  void PlayAnimation(const char* label);
  bool IsPlayAnim() const;

  // Takes the sprite (the word owns it from now on).
  void SetNode(FlashAnimatedElement* node) { mNode = node; }
  FlashAnimatedElement* GetNode() const { return mNode; }
  FlashNode* GetTargetNode() const { return mTargetNode; }
  FlashNode* GetFollowNode() const { return mFollowNode; }
  // Stops following (the blank is going away).
  void StopFollowing() { mFollowNode = nullptr; }
  int GetWordIndex() const { return mWordIndex; }
  const std::string& GetWord() const { return mWord; }
  AnswerStatus GetStatus() const { return mStatus; }
  const Vec2& GetDropPos() const { return mDropPos; }
  const Vec2& GetFollowOffset() const { return mFollowOffset; }
  void SetShapeOffset(const Vec2& offset) { mShapeOffset = offset; }
  const Vec2& GetShapeOffset() const { return mShapeOffset; }

  // The easing value of the fall at progress p (0..1): 0 at 0, 1 at 1.
  static float Ease(float p);

private:
  void OnFollowTarget();
  void OnDroping(float dt);

  int mWordIndex;
  std::string mWord;
  FlashAnimatedElement* mNode = nullptr;
  FlashNode* mTargetNode = nullptr;
  FlashNode* mFollowNode = nullptr;
  Vec2 mFollowOffset{0.0f, 0.0f};
  Vec2 mDropPos{0.0f, 0.0f};
  AnswerStatus mStatus = kBuilt;
  Vec2 mDropStart{0.0f, 0.0f};
  float mDropProgress = 0.0f;
  Vec2 mLastDragPos{0.0f, 0.0f};
  Vec2 mShapeOffset{0.0f, 0.0f};
};
