#pragma once
// One sprite of the word-building scene, used both as a letter tile the child
// drags and as a word slot that shows a fixed letter or waits for a tile. It
// remembers its home position, the letter it carries and a number: a tile's
// own place in the tile row, or for a slot the number of the tile it holds
// (-1: empty). The letter is shown by swapping the animation data of the
// sprite's "LetterAnim" child for the letter's symbol.
#include "GEBase/Math/tMath.h"

#include <string>

class FlashAnimatedElement;
class SpriteNode;

class WordBuildItem {
public:
  using Vector = tMath::tVector<float, 2>;

  WordBuildItem() = default;
  // Looks up the node's direct child "LetterAnim" (null when absent or not an
  // animated element) and takes the node's position as the home position.
  WordBuildItem(SpriteNode* node, int index);

  SpriteNode* GetNode() const { return mNode; }
  FlashAnimatedElement* GetLetterAnim() const { return mLetterAnim; }

  void SetDefaultPosition(const Vector& position) { mDefaultPos = position; }
  const Vector& GetDefaultPosition() const { return mDefaultPos; }
  void ResetToDefaultPostion();

  // The node's position (the home position for an item without a node).
  const Vector& GetPosition() const;
  void SetPosition(const Vector& position);
  void UpdatePosition(float dx, float dy);

  bool IsBlank() const { return mBlank; }
  void SetBlank(bool blank) { mBlank = blank; }
  const std::string& GetLetter() const { return mLetter; }
  void SetLetter(const std::string& letter) { mLetter = letter; }
  int GetIndex() const { return mIndex; }
  void SetIndex(int index) { mIndex = index; }

  // The node's own visibility flag; the one its timeline drives stays.
  void SetVisible(bool visible);
  bool IsVisible() const;

  // The node follows the finger by deltas, so it keeps the offset between the
  // finger and its origin that it had when the drag began.
  void StartDrag(const Vector& point) { mLastDragPos = point; }
  void OnDraging(const Vector& point);
  void EndDrag(const Vector& point) {}

  // Draw depth, truncated toward zero.
  void SetZorder(float z);

  // The letter animation plays its current animation once.
  void PlayLetterAnim();
  // The node shows the start of `label` and stays there.
  void SetCurrentFrame(const char* label);
  // The letter animation switches to the symbol `name` of the scene's file;
  // an unknown name (or a tile without a letter animation) changes nothing.
  // True when the symbol was found.
  bool Dock(const std::string& name);

private:
  SpriteNode* mNode = nullptr;
  FlashAnimatedElement* mLetterAnim = nullptr;
  Vector mDefaultPos{0.0f, 0.0f};
  std::string mLetter;
  int mIndex = -1;
  Vector mLastDragPos{0.0f, 0.0f};
  bool mBlank = false;
};
